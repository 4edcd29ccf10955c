#pragma once

#include <functional>
#include <string>

#include "hw/serial_port.hpp"
#include "platform/network_serial_port.hpp"
#include "platform/termios_serial_port.hpp"

namespace ks {

// The program's serial line: a local device through termios, or a line on
// another host (rfc2217:// or socket://) through the network, as the device
// behind the name says when it is opened. Settings go to both, so that they
// hold whichever is used.
class SerialLines final : public SerialPort {
 public:
  using Resolver = std::function<std::string(const std::string& name)>;
  explicit SerialLines(Resolver resolver);

  void SetPortName(const std::string& name) override;
  std::string PortName() const override { return active_->PortName(); }
  std::string DisplayName() const override { return active_->DisplayName(); }
  bool Open() override;
  void Close() override { active_->Close(); }
  bool Connected() const override { return active_->Connected(); }
  std::string LastError() const override { return active_->LastError(); }
  std::string TakeNotice() override { return active_->TakeNotice(); }
  std::string DeviceIdentity() const override { return active_->DeviceIdentity(); }
  std::uint64_t ConnectionNumber() const override { return active_->ConnectionNumber(); }

  void BeginUpdate() override;
  void EndUpdate() override;
  void SetBaudRate(std::uint32_t baud) override;
  std::uint32_t BaudRate() const override { return active_->BaudRate(); }
  void SetDataBits(int bits) override;
  void SetStopBits(int bits) override;
  void SetParity(SerialParity parity) override;
  SerialParity Parity() const override { return active_->Parity(); }
  void SetFlowControl(SerialFlow flow) override { active_->SetFlowControl(flow); }
  void SetRtsHandshake(bool on) override { active_->SetRtsHandshake(on); }

  int InputCount() override { return active_->InputCount(); }
  int OutputCount() override { return active_->OutputCount(); }
  int Read(std::uint8_t* out, int n) override { return active_->Read(out, n); }
  int Write(const std::uint8_t* in, int n) override { return active_->Write(in, n); }
  bool WaitForInput(std::uint32_t ms) override { return active_->WaitForInput(ms); }
  SerialErrors TakeErrors() override { return active_->TakeErrors(); }
  void SetBreak(bool on) override { active_->SetBreak(on); }
  void OnBreak(std::function<void()> handler) override;

 private:
  // The line the current name's device asks for; the other one is closed.
  void Choose();

  Resolver resolver_;
  TermiosSerialPort local_;
  NetworkSerialPort network_;
  SerialPort* active_ = &local_;
};

}  // namespace ks
