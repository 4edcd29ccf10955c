// Download throughput of the whole protocol path:
//  - serial: DownloadSequence -> TermiosSerialPort -> pty -> torvan-emu, on
//    the 57600 8N1 and the 115200 8E1 line, with and without line-rate
//    pacing; a paced run is reported against the wire time of the protocol's
//    bytes on its line (counter "line_x_wire");
//  - parallel: the same sequence on the virtual LPT bus with a TORVAN-B unit,
//    with the register accesses per payload byte.
#include "hw/download.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "emu/torvan_b_unit.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "hw/port_io.hpp"
#include "platform/system_clock.hpp"
#include "platform/termios_serial_port.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/sim_records.hpp"
#include "support/emulator_process.hpp"
#include "support/recording_dialogs.hpp"
#include "support/scripted_progress.hpp"
#include "support/unit_records.hpp"

namespace {

using namespace ks;

struct QuietHalt : HaltHandler {
  void Halt(const std::string& m) override {
    std::fprintf(stderr, "%s\n", m.c_str());
    std::abort();
  }
};
std::string BinDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A unit that answers only on `line` ("57600N" or "115200E").
class Emulator : public test::EmulatorProcess {
 public:
  Emulator(const char* line, bool pace)
      : EmulatorProcess(BinDir() + "/torvan-emu", Args(line, pace)) {}

 private:
  static std::vector<std::string> Args(const char* line, bool pace) {
    std::vector<std::string> a = {"--line", line};
    if (pace) a.push_back("--pace");
    return a;
  }
};

struct Rig {
  SystemClock clock;
  QuietHalt halt;
  NullLogSink log;
  NullMessageSink messages;
  TextService texts;
  BufferState buffer{halt, log, messages, texts};
  test::RecordingDialogs dialogs;
  test::ScriptedProgress progress;
  SimulatorState sims;
  PortIo io;

  Rig() { dialogs.print = true; }  // nobody answers: what a dialog says goes to stderr

  // One byte-wide logical simulator over `bytes` device words.
  void Logical(std::int32_t bytes) {
    logsimtype& l = sims.LSim[1];
    SetEpromType(l, 8);
    l.Slots[1] = 1;
    l.DevStart = 0;
    l.DevEnd = bytes - 1;
    l.ResetBeforeEnabled = l.ResetAfterEnabled = false;
    l.BufSize = EpromSize(8);
    sims.FSim[1].LogicalSim = 1;
    UpdateComplete(l);
    sims.ActiveLSim = 1;
    buffer.ACTIVATEBUFFER(1, l.BufSize, bajt);
    buffer.RANDBUFFER();
  }
};

void SerialDownload(benchmark::State& state, std::uint32_t baud, bool pace, std::int32_t bytes) {
  const bool fast = baud == 115200;
  Emulator emu(fast ? "115200E" : "57600N", pace);
  Rig rig;
  TermiosSerialPort serial([&](const std::string&) { return emu.Path(); });
  test::PresentUnit(rig.sims, 1).Com("COM1", baud);
  rig.Logical(bytes);
  ProtocolContext ctx{rig.io,      serial,    rig.clock,  Pump{},       rig.log,
                      rig.dialogs, rig.texts, rig.buffer, rig.progress, rig.sims};
  DownloadProtocol protocol(ctx);
  DownloadSequence sequence(ctx, protocol, nullptr);
  for (auto _ : state) {
    if (!sequence.Download()) state.SkipWithError("download failed");
  }
  // What the line carries: 68 bytes out and 1 back per 64-byte block, three
  // commands of 4 + 1 bytes; 11 bits a byte at 8E1, 10 at 8N1.
  const double blocks = bytes / 64.0;
  const double wire = (blocks * 69 + 3 * 5) * (fast ? 11 : 10) / static_cast<double>(baud);
  state.counters["wire_s"] = wire;
  // The unit's own view: seconds from the first to the last byte it received,
  // that is the transfer without the fixed waits of the command around it.
  const std::string summary = emu.Stop();
  const std::size_t at = summary.find("seconds=");
  if (at != std::string::npos) {
    const double line = std::stod(summary.substr(at + 8));
    state.counters["line_s"] = line;
    state.counters["line_x_wire"] = line / wire;
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Serial64KPaced115200E(benchmark::State& state) {
  SerialDownload(state, 115200, true, 0x10000);
}
BENCHMARK(BM_Serial64KPaced115200E)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Serial64KPaced57600N(benchmark::State& state) {
  SerialDownload(state, 57600, true, 0x10000);
}
BENCHMARK(BM_Serial64KPaced57600N)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Serial512KUnpaced115200E(benchmark::State& state) {
  SerialDownload(state, 115200, false, 0x80000);
}
BENCHMARK(BM_Serial512KUnpaced115200E)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Serial512KUnpaced57600N(benchmark::State& state) {
  SerialDownload(state, 57600, false, 0x80000);
}
BENCHMARK(BM_Serial512KUnpaced57600N)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VirtualLpt512K(benchmark::State& state) {
  Rig rig;
  emu::VirtualLptBus bus(rig.clock);
  emu::VirtualPortDriver driver(bus);
  driver.BindSlots(rig.io);
  bus.AddPort(0x378, emu::PortKind::kEcp)
      .Attach(1, std::make_unique<emu::TorvanBUnit>(1, 524288, rig.clock));
  test::PresentUnit(rig.sims, 1).Lpt("LPT1", 0x378);
  rig.Logical(0x80000);
  TermiosSerialPort serial(nullptr);  // not used by a parallel unit
  ProtocolContext ctx{rig.io,      serial,    rig.clock,  Pump{},       rig.log,
                      rig.dialogs, rig.texts, rig.buffer, rig.progress, rig.sims};
  DownloadProtocol protocol(ctx);
  DownloadSequence sequence(ctx, protocol, nullptr);
  for (auto _ : state) {
    if (!sequence.Download()) state.SkipWithError("download failed");
  }
  // One more run, untimed, that counts the register accesses.
  std::vector<emu::BusAccess> trace;
  trace.reserve(8'000'000);
  bus.SetTrace(&trace);
  sequence.Download();
  bus.SetTrace(nullptr);
  state.counters["accesses_per_byte"] = static_cast<double>(trace.size()) / 0x80000;
  state.SetBytesProcessed(state.iterations() * 0x80000);
}
BENCHMARK(BM_VirtualLpt512K)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
