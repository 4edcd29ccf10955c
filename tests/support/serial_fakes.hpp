#pragma once

// Serial lines for tests and benchmarks: a second-generation unit behind a
// fake serial port, and a bench of named lines behind one port object. Both
// run on a fake clock, so waiting for an answer costs nothing.

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "emu/fault_plan.hpp"
#include "emu/serial_unit_line.hpp"
#include "hw/serial_port.hpp"

namespace ks::test {

// A second-generation unit on a serial line, as the program sees it through
// its serial port. Every packet the program sends is recorded.
class FakeSerialUnit final : public SerialPort {
 public:
  explicit FakeSerialUnit(FakeClock& clock, std::uint32_t memory = 524288)
      : line_(memory), clock_(clock) {}

 private:
  emu::SerialUnitLine line_;

 public:
  FakeSerialUnit(const FakeSerialUnit&) = delete;
  FakeSerialUnit& operator=(const FakeSerialUnit&) = delete;

 public:
  const emu::TorvanBCore& unit = line_.Core();
  std::vector<std::vector<std::uint8_t>> packets;  // complete packets received
  std::vector<std::uint8_t> identify_reply;        // replaces the unit's reply when set
  bool refuse_parity = false;                      // a line that will not take even parity
  std::uint32_t only_rate = 0;  // when set, bytes at another rate are noise the unit ignores
  int opens = 0;
  std::string device = "fake-device";  // what DeviceIdentity gives while open
  std::uint64_t connection = 0;        // what ConnectionNumber gives while open

  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  std::string DisplayName() const override { return name_ + " (fake)"; }
  std::string DeviceIdentity() const override { return open_ ? device : std::string(); }
  std::uint64_t ConnectionNumber() const override { return open_ ? connection : 0; }
  bool Open() override {
    ++opens;
    open_ = true;
    return true;
  }
  // What the unit said and nobody read goes with the line.
  void Close() override {
    open_ = false;
    in_.clear();
  }
  bool Connected() const override { return open_; }
  std::string LastError() const override { return settings_error_; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetBaudRate(std::uint32_t b) override { baud_ = b; }
  std::uint32_t BaudRate() const override { return baud_; }
  void SetDataBits(int) override {}
  void SetStopBits(int) override {}
  void SetParity(SerialParity p) override {
    parity_ = p;
    settings_error_ =
        refuse_parity && p == SerialParity::Even ? "settings refused: even parity not taken" : "";
  }
  SerialParity Parity() const override { return parity_; }
  void SetFlowControl(SerialFlow) override {}
  void SetRtsHandshake(bool) override {}
  int InputCount() override { return static_cast<int>(in_.size()); }
  int OutputCount() override { return 0; }
  int Read(std::uint8_t* out, int n) override {
    int k = 0;
    for (; k < n && !in_.empty(); ++k) {
      out[k] = in_.front();
      in_.pop_front();
    }
    return k;
  }
  int Write(const std::uint8_t* in, int n) override {
    if (!open_ || n <= 0) return 0;  // a closed line reaches no unit
    if (only_rate != 0 && baud_ != only_rate) return n;
    for (int i = 0; i < n; ++i) Take(in[i]);
    return n;
  }
  bool WaitForInput(std::uint32_t ms) override {
    if (!in_.empty()) return true;
    clock_.Advance(ms);
    return false;
  }
  SerialErrors TakeErrors() override { return {}; }
  void SetBreak(bool) override {}
  void OnBreak(std::function<void()> handler) override { on_break = std::move(handler); }
  std::function<void()> on_break;  // what the program bound to the break event

  // The faults the unit injects, written as for torvan-emu --fault.
  void Faults(std::string_view text) {
    std::string error;
    if (!emu::ParseFaultPlan(text, line_.Faults(), error)) throw std::invalid_argument(error);
  }
  emu::FaultPlan& Faults() { return line_.Faults(); }

 private:
  void Take(std::uint8_t b) {
    std::vector<std::uint8_t> answer;
    if (!line_.Receive(b, answer)) return;
    packets.push_back(line_.LastPacket());
    if (answer.size() == 4 && !identify_reply.empty()) answer = identify_reply;
    in_.insert(in_.end(), answer.begin(), answer.end());
  }

  FakeClock& clock_;
  std::string name_ = "COM1";
  std::uint32_t baud_ = 9600;
  SerialParity parity_ = SerialParity::None;
  std::string settings_error_;
  bool open_ = false;
  std::deque<std::uint8_t> in_;
};

// Several serial lines behind one port object, as the program's one serial
// component sees them: a unit model per port name, ports that refuse to
// open with a reason, and empty lines for every other name. The settings
// belong to the port object: they are kept while it is closed and put on
// the line it opens.
class SerialBench final : public SerialPort {
 public:
  explicit SerialBench(FakeClock& clock) : clock_(clock) {}

  std::map<std::string, FakeSerialUnit*> units;
  std::map<std::string, std::string> open_errors;  // name -> LastError text
  std::vector<std::string> opened;

  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  std::string DisplayName() const override { return name_; }
  std::string DeviceIdentity() const override {
    return current_ != nullptr ? current_->DeviceIdentity() : open_ ? name_ : std::string();
  }
  bool Open() override {
    Close();  // a failed open leaves no earlier line open
    error_.clear();
    if (auto e = open_errors.find(name_); e != open_errors.end()) {
      error_ = e->second;
      return false;
    }
    opened.push_back(name_);
    auto u = units.find(name_);
    current_ = u != units.end() ? u->second : nullptr;
    if (current_ != nullptr) {
      current_->SetBaudRate(baud_);
      current_->SetParity(parity_);
      current_->Open();
    }
    open_ = true;
    return true;
  }
  void Close() override {
    if (current_ != nullptr) current_->Close();
    current_ = nullptr;
    open_ = false;
  }
  bool Connected() const override { return open_; }
  // Why the open failed, else why the unit's line refused the settings.
  std::string LastError() const override {
    return error_.empty() && current_ != nullptr ? current_->LastError() : error_;
  }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetBaudRate(std::uint32_t b) override {
    baud_ = b;
    if (current_) current_->SetBaudRate(b);
  }
  std::uint32_t BaudRate() const override { return baud_; }
  void SetDataBits(int) override {}
  void SetStopBits(int) override {}
  void SetParity(SerialParity p) override {
    parity_ = p;
    if (current_) current_->SetParity(p);
  }
  SerialParity Parity() const override { return parity_; }
  void SetFlowControl(SerialFlow) override {}
  void SetRtsHandshake(bool) override {}
  int InputCount() override { return current_ ? current_->InputCount() : 0; }
  int OutputCount() override { return 0; }
  int Read(std::uint8_t* out, int n) override { return current_ ? current_->Read(out, n) : 0; }
  int Write(const std::uint8_t* in, int n) override {
    if (!open_ || n <= 0) return 0;
    return current_ ? current_->Write(in, n) : n;  // an empty line takes everything
  }
  bool WaitForInput(std::uint32_t ms) override {
    if (current_) return current_->WaitForInput(ms);
    clock_.Advance(ms);
    return false;
  }
  SerialErrors TakeErrors() override { return {}; }
  void SetBreak(bool) override {}
  void OnBreak(std::function<void()> handler) override { on_break = std::move(handler); }
  std::function<void()> on_break;  // what the program bound to the break event

 private:
  FakeClock& clock_;
  std::string name_, error_;
  FakeSerialUnit* current_ = nullptr;
  bool open_ = false;
  std::uint32_t baud_ = 9600;
  SerialParity parity_ = SerialParity::None;
};

}  // namespace ks::test
