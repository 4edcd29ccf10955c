#pragma once

// A program context for the download protocol: fake clock, recording log,
// dialogs and progress, a serial unit model behind a fake serial port
// (support/serial_fakes.hpp), and a virtual parallel-port bus.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "hw/download.hpp"
#include "hw/port_io.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_port.hpp"
#include "sim/sim_records.hpp"
#include "support/recording_sinks.hpp"
#include "support/serial_fakes.hpp"

namespace ks::test {

class RecordingDialogs final : public DialogService {
 public:
  int ShowMessageWindow(std::string_view, std::string_view message, std::string_view,
                        std::string_view question) override {
    shown.emplace_back(message);
    questions.emplace_back(question);
    if (answers.empty()) return -1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string AskContinue(std::string_view text) override {
    shown.emplace_back(text);
    return "N";
  }
  std::string Inform(std::string_view text) override {
    shown.emplace_back(text);
    return "Y";
  }
  void EventSound(int) override {}
  std::vector<std::string> shown;
  std::vector<std::string> questions;
  std::deque<int> answers;  // ShowMessageWindow results to give, then -1
};

// Progress display that can play the user: it cancels after a number of
// progress updates, and closing it after a failed device operation counts as
// a stop, as the real window does.
class ScriptedProgress final : public ProgressService {
 public:
  ProgressPointers& Pointers() override { return p; }
  void OpenProgress() override {
    ++opened;
    p.cancel = false;
  }
  void CloseProgress() override {
    ++closed;
    if (!p.file_operation && !p.device_ok) p.cancel = true;
  }
  void UpdateProgress() override {
    ++updates;
    if (cancel_after_updates > 0 && updates >= cancel_after_updates) p.cancel = true;
  }
  void ProgressMessage(std::string_view text) override { messages.emplace_back(text); }
  void SetPointerLabel(int, std::string_view) override {}
  void PumpMessages() override {}
  bool PollCancel() override { return p.cancel; }
  bool TakeCancel() override { return std::exchange(p.cancel, false); }
  void EnableMessagePump(bool) override {}

  ProgressPointers p;
  int opened = 0, closed = 0, updates = 0, cancel_after_updates = 0;
  std::vector<std::string> messages;
};

// The program state every hardware test needs: fake clock, buffer, recording
// log and dialogs, scripted progress, simulator records and a virtual
// parallel-port bus bound to the PortIn/PortOut slots.
struct HardwareRig {
  FakeClock clock;
  RecordingHalt halt;
  RecordingLog log;
  RecordingMessages messages;
  TextService texts;
  BufferState buffer{halt, log, messages, texts};
  RecordingDialogs dialogs;
  ScriptedProgress progress;
  SimulatorState sims;
  emu::VirtualLptBus bus{clock};
  emu::VirtualPortDriver driver{bus};
  PortIo io;

  HardwareRig() {
    driver.BindSlots(io);
    clock.SetAutoAdvance(1);  // busy-polling loops see time pass
  }
  ProtocolContext Context(SerialPort& serial) {
    return ProtocolContext{io, serial, clock, Pump{}, log, dialogs, texts, buffer, progress, sims};
  }
  // The log as the pane shows it: partial writes joined into their line.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> out;
    std::string pending;
    for (const auto& l : log.lines) {
      pending += l.text;
      if (l.end_line) {
        out.push_back(pending);
        pending.clear();
      }
    }
    return out;
  }
  bool Logged(const std::string& text) const {
    const auto lines = LogTexts();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
};

struct ProtocolFixture : HardwareRig {
  FakeSerialUnit serial{clock};
  DownloadProtocol protocol{Context(serial)};
  DownloadSequence sequence{Context(serial), protocol, nullptr};
};

}  // namespace ks::test
