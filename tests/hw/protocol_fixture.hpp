#pragma once

// A program context for the download protocol: fake clock, recording log,
// dialogs and progress, a serial unit model behind a fake serial port
// (support/serial_fakes.hpp), and a virtual parallel-port bus.

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "hw/download.hpp"
#include "hw/port_io.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_port.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/sim_records.hpp"
#include "support/buffer_rig.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"
#include "support/scripted_progress.hpp"
#include "support/serial_fakes.hpp"

namespace ks::test {

// The program state every hardware test needs: fake clock, buffer, recording
// log and dialogs, scripted progress, simulator records and a virtual
// parallel-port bus bound to the PortIn/PortOut slots.
struct HardwareRig : test::BufferRig {
  FakeClock clock;
  BufferState& buffer = buf;
  RecordingDialogs dialogs;
  ScriptedProgress progress;
  SimulatorState sims;
  emu::VirtualLptBus bus{clock};
  emu::VirtualPortDriver driver{bus};
  PortIo io;
  // What the download's waits run where the program processes its window
  // messages (a Cancel click arrives there); nothing unless a test sets it.
  std::function<void()> on_pump;

  HardwareRig() {
    driver.BindSlots(io);
    clock.SetAutoAdvance(1);  // busy-polling loops see time pass
  }
  HardwareRig(const HardwareRig&) = delete;
  HardwareRig& operator=(const HardwareRig&) = delete;
  // Logical simulator 1, byte-wide over a 27040 in slot 1, active, with its
  // buffer filled with a pattern and the window [start, end].
  logsimtype& ByteSimulatorOverPattern(std::int32_t start, std::int32_t end) {
    logsimtype& l = sims.LSim[1];
    l.Width = bajt;
    SetEpromType(l, 8);
    l.Slots[1] = 1;
    UpdateComplete(l);
    sims.ActiveLSim = 1;
    l.BufSize = EpromSize(l.EpromType);
    buffer.ACTIVATEBUFFER(1, l.BufSize, bajt);
    for (std::int32_t a = 0; a < buffer.CBSIZE; ++a)
      buffer.WBUFFER(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
    l.DevStart = start;
    l.DevEnd = end;
    return l;
  }
  ProtocolContext Context(SerialPort& serial) {
    const Pump pump(
        [](void* rig) {
          if (auto& f = static_cast<HardwareRig*>(rig)->on_pump) f();
        },
        this);
    return ProtocolContext{io, serial, clock, pump, log, dialogs, texts, buffer, progress, sims};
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
