/*
 * Builds a complete detection setup for tests. DetectionRig extends HardwareRig with the
 * parallel-port list, a serial bench, an in-memory configuration store and the download protocol.
 * Start wires all of these into one Detection, together with a shell and a port dialog that only
 * record what detection asks of them. Tests attach unit models with UnitA, UnitB, Port and
 * SerialUnit, and then call Start, which enumerates the ports. Afterwards they inspect the
 * recorded windows, commands, dialog models and log lines.
 */
#pragma once

// A program around detection: a virtual parallel bus and serial lines with
// unit models, a configuration file in memory, and recording fakes for the
// windows detection opens.

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"
#include "hw/detection.hpp"
#include "hw/lpt_ports.hpp"
#include "hw/protocol_fixture.hpp"
#include "hw/serial_names.hpp"
#include "settings/config_store.hpp"
#include "settings/program_options.hpp"
#include "shell/command_line.hpp"
#include "support/memory_config_file_io.hpp"

namespace ks::test {

class RecordingShell final : public DetectionShell {
 public:
  // Every window call is recorded as text in the one windows vector, so the order of
  // scanning-window and main-window changes can be compared with other entries pushed there.
  void ShowScanningWindow(bool visible) override {
    windows.push_back(visible ? "scanning shown" : "scanning hidden");
  }
  void ShowMainWindow() override { windows.emplace_back("main shown"); }
  void RefreshMainDisplay() override { ++refreshes; }
  void SendToCompanion(std::string_view text) override { companion.emplace_back(text); }
  // Besides the command id, it records ActiveLSim at that moment when sims is set. This shows
  // which logical simulator was active as each command ran.
  void ExecuteCommand(int id) override {
    commands.push_back(id);
    if (sims != nullptr) active_at_command.push_back(sims->ActiveLSim);
  }
  void StoreFileInfo(int lsim) override { stored.push_back(lsim); }
  void UseFileInfo(int lsim) override { used.push_back(lsim); }
  void CloseWithoutSave() override { ++closes; }
  void Minimise() override { ++minimised; }
  // Returns driver_missing, so a test can make detection take its missing-port-driver path.
  bool PortDriverMissing() override { return driver_missing; }
  // Only the caption is kept; the message text is dropped.
  void WarningBox(std::string_view caption, std::string_view) override {
    warnings.emplace_back(caption);
  }

  std::vector<std::string> companion, warnings, windows;
  std::vector<int> commands, stored, used;
  // The active logical simulator as each command ran (when `sims` is set).
  const SimulatorState* sims = nullptr;
  std::vector<int> active_at_command;
  int closes = 0, minimised = 0, refreshes = 0;
  bool driver_missing = false;
};

// Plays the user in "Scan on port(s)": looks at the model, may change it,
// then presses "&Scan" or Cancel.
class ScriptedPortDialog final : public ScanPortsRunner {
 public:
  // The model is copied into seen before edit changes the live one, so seen shows what the dialog
  // offered. The return value is the button: true for Scan, false for Cancel.
  bool Run(ScanPortsModel& model) override {
    ++runs;
    seen.push_back(model);
    if (edit) edit(model);
    return press_scan;
  }
  int runs = 0;
  bool press_scan = true;
  std::vector<ScanPortsModel> seen;
  std::function<void(ScanPortsModel&)> edit;
};

struct DetectionRig : HardwareRig {
  static constexpr const char* kConfig = "/prog/kestrosim.INI";

  LocalLptArbiter arbiter;
  LptPorts ports{io, driver};
  SerialBench serial{clock};
  // Empty until Start builds it from the COM string, because SerialPortNames needs that string
  // when it is constructed.
  std::optional<SerialPortNames> names;
  MemoryConfigFileIo files;
  ConfigStore config{files};
  SpecialPortOption special;
  DownloadProtocol protocol{Context(serial)};
  RecordingShell shell;
  ScriptedPortDialog port_dialog;
  // Declared after every member that Detection is built over, so it is destroyed before any of
  // them.
  std::unique_ptr<Detection> detection;
  std::deque<FakeSerialUnit> serial_units;  // stays in place as it grows

  DetectionRig() { ports.SetArbiter(&arbiter); }

  // The port takes ownership of the model. The returned reference stays usable while the bus keeps
  // that port.
  emu::TorvanAUnit& UnitA(std::uint16_t port, int channel, bool listed = true) {
    auto u = std::make_unique<emu::TorvanAUnit>(channel);
    auto& ref = *u;
    Port(port, listed).Attach(channel, std::move(u));
    return ref;
  }
  emu::TorvanBUnit& UnitB(std::uint16_t port, int channel, bool listed = true,
                          std::uint32_t size = 524288) {
    auto u = std::make_unique<emu::TorvanBUnit>(channel, size, clock);
    auto& ref = *u;
    Port(port, listed).Attach(channel, std::move(u));
    return ref;
  }
  // Returns the port already at base, or adds an ECP port there. listed only takes effect when the
  // port is new.
  emu::VirtualLptPort& Port(std::uint16_t base, bool listed = true) {
    if (auto* p = bus.PortAt(base)) return *p;
    return bus.AddPort(base, emu::PortKind::kEcp, listed);
  }
  FakeSerialUnit& SerialUnit(const std::string& name, std::uint32_t memory = 524288) {
    serial_units.emplace_back(clock, memory);
    // serial.units keeps a raw pointer. Adding at the back of a deque never moves the elements
    // already in it.
    serial.units[name] = &serial_units.back();
    return serial_units.back();
  }

  // Enumerates the ports and builds detection over `com` serial ports
  // ("COM1=/dev/a;...").
  Detection& Start(const std::string& com = "COM1=/dev/a") {
    ports.EnumerateLptPorts();
    // Rebuilt on each Start, with an empty map and an empty list for the other arguments.
    names.emplace(std::map<std::string, std::string>{}, com, std::vector<std::string>{});
    detection = std::make_unique<Detection>(DetectionContext{sims, protocol, io, ports, serial,
                                                             *names, log, messages, dialogs, texts,
                                                             progress, buffer, config, special});
    detection->SetShell(&shell);
    detection->SetPortDialog(&port_dialog);
    detection->SetConfigFile(kConfig);
    return *detection;
  }

  // rfind(prefix, 0) == 0 is a starts-with test, so a prefix also counts lines that continue past
  // it.
  int CountLogged(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : LogTexts()) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  // Gives the index of the first log line starting with prefix, or -1 if there is none; tests use
  // it to compare the order of two lines.
  int LineOf(const std::string& prefix) const {
    const auto lines = LogTexts();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace ks::test
