#pragma once

#include <termios.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hw/serial_port.hpp"

namespace ks {

// SerialPort over a Linux tty. The device behind a COM name comes from the
// resolver (see SerialPortNames). Received breaks and parity errors are taken
// from the byte stream (PARMRK marks them), the other error counts from the
// driver's counters where it keeps them.
class TermiosSerialPort final : public SerialPort {
 public:
  using Resolver = std::function<std::string(const std::string& name)>;
  explicit TermiosSerialPort(Resolver resolver);
  ~TermiosSerialPort() override;

  void SetPortName(const std::string& name) override;
  std::string PortName() const override { return name_; }
  std::string DisplayName() const override;
  bool Open() override;
  void Close() override;
  bool Connected() const override { return fd_ >= 0; }
  std::string LastError() const override { return last_error_; }
  std::string TakeNotice() override;
  // Device number, inode and the time the inode was made: a device node
  // made again (replugged, or a new pseudo-terminal with the same number)
  // differs in the last.
  std::string DeviceIdentity() const override { return fd_ >= 0 ? identity_ : std::string(); }

  void BeginUpdate() override { ++updates_; }
  void EndUpdate() override;
  void SetBaudRate(std::uint32_t baud) override;
  std::uint32_t BaudRate() const override { return baud_; }
  void SetDataBits(int bits) override;
  void SetStopBits(int bits) override;
  void SetParity(SerialParity parity) override;
  SerialParity Parity() const override { return parity_; }
  void SetFlowControl(SerialFlow flow) override;
  void SetRtsHandshake(bool on) override;

  int InputCount() override;
  int OutputCount() override;
  int Read(std::uint8_t* out, int n) override;
  int Write(const std::uint8_t* in, int n) override;
  bool WaitForInput(std::uint32_t ms) override;
  SerialErrors TakeErrors() override;
  void SetBreak(bool on) override;
  void OnBreak(std::function<void()> handler) override { on_break_ = std::move(handler); }

 private:
  void Changed();
  bool ApplySettings();
  void Drain();  // move what the driver holds into the queue
  void Take(std::uint8_t byte);
  void PollCounters();

  Resolver resolver_;
  std::string name_ = "COM1";
  std::string device_;
  std::string last_error_;
  std::string notice_;             // pending remark about the line
  std::string identity_;           // of the device opened
  std::set<std::string> noticed_;  // devices whose remark was given
  int fd_ = -1;
  int updates_ = 0;
  bool dirty_ = false;

  std::uint32_t baud_ = 9600;
  int data_bits_ = 8, stop_bits_ = 1;
  SerialParity parity_ = SerialParity::None;
  SerialFlow flow_ = SerialFlow::None;
  bool rts_handshake_ = false;

  std::deque<std::uint8_t> queue_;
  int mark_state_ = 0;  // position inside a 0xFF escape sequence
  SerialErrors errors_;
  bool counters_ok_ = false;
  struct Counters {
    int frame = 0, parity = 0, overrun = 0, brk = 0, buf_overrun = 0;
  } counters_;
  std::function<void()> on_break_;
};

// What the line took of the settings asked for. A pseudo-terminal keeps the
// rate but never carries parity (the kernel clears PARENB and the C library
// then reports EINVAL when nothing else changed): that line is usable, with a
// remark. Anything else that differs is a refusal, with its reason.
struct LineCheck {
  bool accepted = true;
  bool parity_dropped = false;  // accepted without the parity asked for
  std::string reason;           // why the settings were refused
};
LineCheck CheckLineSettings(const termios& wanted, const termios& got, bool pseudo_terminal);

// The system's serial devices in a stable order: ttyS* (ports the driver
// found hardware for), then ttyUSB*, ttyACM*, and others, by number.
std::vector<std::string> EnumerateSerialDevices();

}  // namespace ks
