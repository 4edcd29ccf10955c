#include "program/program.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "emu/unit_summary.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "files/data_files.hpp"
#include "files/load_save_commands.hpp"
#include "hw/detection.hpp"
#include "hw/detection_hooks.hpp"
#include "hw/download.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_names.hpp"
#include "platform/port_system.hpp"
#include "platform/posix_config_file_io.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/system_info.hpp"
#include "platform/termios_serial_port.hpp"
#include "program/port_driver_choice.hpp"
#include "program/program_window.hpp"
#include "settings/common_block.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/command_line.hpp"
#include "shell/exit_codes.hpp"
#include "shell/main_controller.hpp"
#include "shell/progress_state.hpp"
#include "sim/address_window.hpp"
#include "sim/choose_active.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/logical_setup.hpp"
#include "sim/slot_assignment.hpp"

namespace ks {
namespace {

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// KESTROSIM_REGISTRY gives the shared registry a name of its own: processes
// with different names never meet (test runs side by side use it). A value
// that could not be part of a shared-memory object's name is ignored.
PosixRegistryOptions RegistryOptions() {
  PosixRegistryOptions options;
  const std::string tag = Env("KESTROSIM_REGISTRY").value_or("");
  const bool usable =
      tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
      });
  if (usable && !tag.empty()) options.tag = tag + ".";
  return options;
}

}  // namespace

// Everything the parts share: the objects main built, and the subsystems
// built at start (ports, serial line, command line) and on Attach (files,
// protocol, download sequence, detection).
struct Program::Subsystems {
  explicit Subsystems(ProgramParts parts)
      : p(std::move(parts)),
        ports(MakePorts(p.clock, virtual_bus)),
        system_serial(EnumerateSerialDevices()),
        serial_names({}, Env("KESTROSIM_SERIAL_PORTS"), system_serial),
        serial([this](const std::string& name) { return serial_names.DevicePath(name); }),
        command_line(p.args) {
    command_line.SetPortLayer(&ports->Ports());
  }

  // Builds the port system on the driver KESTROSIM_VIRTUAL_HW or the system
  // offers; `bus` is the virtual bus (owned by the port system's driver).
  static std::unique_ptr<PortSystem> MakePorts(Clock& clock, emu::VirtualLptBus*& bus) {
    ProgramPortChoice choice = ChoosePortDriver(std::getenv("KESTROSIM_VIRTUAL_HW"), clock);
    bus = choice.bus;
    return std::make_unique<PortSystem>(clock, std::move(choice), RegistryOptions());
  }

  ProgramParts p;
  emu::VirtualLptBus* virtual_bus = nullptr;
  MainController* controller = nullptr;
  ProgramOptions* options = nullptr;
  FilesPart* files_part = nullptr;
  CompanionRole* companion = nullptr;  // the channel to the companion program
  SimulatorsPart* simulators_part = nullptr;

  PosixConfigFileIo config_io;
  ConfigStore store{config_io};
  SimulatorState sims;
  std::unique_ptr<PortSystem> ports;
  std::vector<std::string> system_serial;  // the system's serial devices, listed once
  SerialPortNames serial_names;
  TermiosSerialPort serial;
  PosixFileSystem fs;
  std::unique_ptr<FileServices> file_services;
  std::unique_ptr<DataFiles> files;
  std::unique_ptr<DownloadProtocol> protocol;
  std::unique_ptr<DownloadSequence> sequence;
  CommandLine command_line;
  std::unique_ptr<Detection> detection;
  // The file each logical simulator last loaded.
  std::array<CurrentFileInfo, 4> lsim_files{};
};

// --- command line ----------------------------------------------------------------

class Program::CommandLinePart final : public CommandLineRole {
 public:
  explicit CommandLinePart(Subsystems& s) : s_(s) {}

  void ParseCommandLine(bool refill) override {
    (void)refill;  // the table is filled once; later calls re-read the switches
    s_.command_line.SetConfiguredSpecialAddress(
        s_.options != nullptr ? s_.options->SpecialPort.Address : 0);
    s_.command_line.ParseCommandLine();
    if (s_.detection)
      s_.detection->SetStartupSwitches(&s_.command_line.Switches,
                                       s_.command_line.SavedParamCount > 0);
  }

  void ReadAutoSwitches() override {
    s_.command_line.ReadAutoSwitches();
    if (s_.detection) s_.detection->SetExtraLptAddresses(s_.command_line.ExtraLptAddresses);
  }

  bool CompanionSwitchGiven() override { return !s_.command_line.Switches.CompanionTag.empty(); }

 private:
  Subsystems& s_;
};

// --- registry and ports ------------------------------------------------------------

class Program::PortDriverPart final : public PortDriverRole {
 public:
  explicit PortDriverPart(Subsystems& s) : s_(s) {}

  bool RegisterApplication() override {
    const bool active = s_.ports->Start(static_cast<std::int32_t>(getpid()));
    if (!s_.ports->RegistryNote().empty()) s_.p.log.LogLine(s_.ports->RegistryNote());
    return active;
  }

  void UnregisterApplication() override {
    DumpVirtualUnits();
    s_.ports->Stop();
  }

  void UseInertPortRoutines() override { s_.ports->Io().BindInert(); }
  void InitPortRoutines() override { s_.ports->Ports().EnumerateLptPorts(); }
  bool IsNtFamily() override { return true; }

 private:
  // KESTROSIM_VIRTUAL_DUMP=PREFIX: at the end, every virtual parallel unit's
  // memory goes to PREFIX-<port>-<channel>.bin and a line about it to
  // PREFIX.txt, so that scripts and tests can see what a download did.
  void DumpVirtualUnits() {
    const char* prefix = std::getenv("KESTROSIM_VIRTUAL_DUMP");
    emu::VirtualLptBus* bus = s_.virtual_bus;
    if (prefix == nullptr || prefix[0] == '\0' || bus == nullptr) return;
    std::ofstream summary(std::string(prefix) + ".txt", std::ios::trunc);
    for (const auto& port : bus->Ports()) {
      for (int channel = 1; channel <= 2; ++channel) {
        const emu::VirtualUnit* unit = port->Unit(channel);
        if (unit == nullptr) continue;
        char name[64];
        std::snprintf(name, sizeof name, "-%X-%d", port->Base(), channel);
        const emu::UnitSummary seen = unit->Summary();
        // The short form first (what scripts have been reading), then the
        // unit's whole summary.
        std::string line = "lpt=" + Hex(port->Base()) + " channel=" + std::to_string(channel) +
                           " model=" + unit->Model();
        if (unit->Model() == 'B')
          line +=
              " eprom-type=" + Hex2(seen.eprom_type) + " configuration=" + Hex2(seen.configuration);
        line += " resets=" + emu::ResetChangesText(seen.resets) +
                " unit: " + emu::FormatUnitSummary(seen);
        const std::vector<std::uint8_t>* memory = &unit->Memory();
        std::ofstream bin(std::string(prefix) + name + ".bin", std::ios::binary | std::ios::trunc);
        bin.write(reinterpret_cast<const char*>(memory->data()),
                  static_cast<std::streamsize>(memory->size()));
        summary << line << "\n";
      }
    }
  }

  static std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }
  static std::string Hex2(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
  }

  Subsystems& s_;
};

// --- configuration -------------------------------------------------------------------

class Program::ConfigPart final : public ConfigRole {
 public:
  explicit ConfigPart(Subsystems& s) : s_(s) {}

  bool LoadOptions(const std::string& file, ProgramOptions& options) override {
    std::error_code ec;
    options.StartupDirectory = std::filesystem::current_path(ec).string();
    ks::LoadOptions(s_.store, file, s_.p.program_dir, options);
    // Serial devices named in the configuration come before the others.
    std::map<std::string, std::string> configured;
    s_.store.SetFileName(file);
    for (int n = 1; n <= 16; ++n) {
      const std::string key = "COM" + std::to_string(n);
      if (std::string dev = s_.store.ReadConfigValue("Serial ports", key); !dev.empty())
        configured[key] = dev;
    }
    if (!configured.empty())
      s_.serial_names =
          SerialPortNames(configured, Env("KESTROSIM_SERIAL_PORTS"), s_.system_serial);
    return true;
  }

  int ReadCommonBlock(const std::string& file) override {
    return ks::ReadCommonBlock(s_.config_io, file, *s_.options);
  }

  bool SaveOptions(const std::string& file, const ProgramOptions& options) override {
    return ks::SaveOptions(s_.store, file, options);
  }

  bool SaveSimulatorConfig(const std::string& file) override {
    return ks::SaveSimulatorConfig(s_.store, file, s_.sims, s_.options->SpecialPort);
  }

 private:
  Subsystems& s_;
};

// --- files ---------------------------------------------------------------------------

// The data files as the window, the file framework (FileHost) and the
// start-up switch "/FILE" (FileLoader) reach them.
class Program::FilesPart final : public FilesRole, public FileHost, public FileLoader {
 public:
  explicit FilesPart(Subsystems& s) : s_(s) {}

  // The dialog is built with the data files, on Attach.
  void CreateFileDialog() override {}

  void RefreshCurrentFileInfo() override {
    if (s_.files) s_.files->RefreshCurrentFileInfo();
  }

  bool DescribeCurrentFile(CurrentFileSummary& file) override {
    if (!s_.files || s_.files->current.name.empty()) return false;
    file.name = s_.files->current.name;
    file.start = s_.files->current.start;
    file.end = s_.files->current.end;
    file.size = static_cast<std::int32_t>(s_.files->current.size);
    return true;
  }

  void StoreActiveFileInfo() override {
    if (s_.sims.Active() && s_.files)
      s_.sims.LSim[s_.sims.ActiveLSim].FileName = s_.files->current.buffer_file_name;
    if (s_.controller != nullptr) s_.controller->RefreshAddressInfo();
  }

  // --- FileHost
  DeviceWindow ActiveDevice() override {
    DeviceWindow w;
    if (!s_.sims.Active()) return w;
    const logsimtype& l = s_.sims.LSim[s_.sims.ActiveLSim];
    w.active = true;
    w.first = l.BufStart;
    w.last = l.BufStart + EpromSize(l.EpromType) - 1;
    return w;
  }

  std::string ProgramName() override {
    return s_.controller != nullptr ? s_.controller->ProgramName() : std::string("KESTROSIM");
  }

  // Entry n (1..) of the recent-files list, which the saved simulator setup
  // reloads its files from.
  bool RecentFile(int index, RecentFileEntry& entry) override {
    if (s_.options == nullptr || index < 1 ||
        index > static_cast<int>(s_.options->RecentFiles.size()))
      return false;
    const ks::RecentFile& r = s_.options->RecentFiles[static_cast<std::size_t>(index - 1)];
    entry.name = r.Name;
    entry.format = static_cast<FileFormat>(r.Format);
    entry.start = r.Start;
    entry.end = r.End;
    return true;
  }

  // --- FileLoader
  int LoadNamedFile(const std::string& path) override {
    // A file that cannot be found ends the load before it records a result.
    s_.files->result = kTransferFailed;
    s_.files->LoadNamedFile(path);
    StoreActiveFileInfo();
    return s_.files->result;
  }

 private:
  Subsystems& s_;
};

// --- commands ------------------------------------------------------------------------

class Program::CommandsPart final : public CommandsRole {
 public:
  explicit CommandsPart(Subsystems& s) : s_(s) {}
  void SimulatorCommand(int id);

  void DispatchCommand(int id) override {
    switch (id) {
      case kCmdLoad:
        LoadCommand(*s_.files, s_.p.window.FileDialogs());
        s_.files_part->StoreActiveFileInfo();
        break;
      case kCmdSave: {
        // The save dialog offers the active simulator's buffer.
        BufferState& b = s_.controller->Buffer();
        if (s_.sims.Active()) {
          const logsimtype& l = s_.sims.LSim[s_.sims.ActiveLSim];
          b.BSIZE = l.BufSize > 0 ? l.BufSize : b.BSIZE;
        }
        SaveCommand(*s_.files, s_.p.window.FileDialogs());
        s_.files_part->StoreActiveFileInfo();
        break;
      }
      case kCmdResetOn:
      case kCmdResetOff:
        s_.sequence->SetReset(id == kCmdResetOn);
        s_.controller->RefreshSimPanels();
        break;
      case kCmdDownload:
        s_.sequence->Download();
        s_.controller->RefreshSimPanels();
        break;
      case kCmdPhysicalSetup:
      case kCmdLogicalSetup:
      case kCmdLogicalSetupToolButton:
      case kCmdLogicalSim1:
      case kCmdLogicalSim2:
      case kCmdLogicalSim3:
      case kCmdLogicalSim4: SimulatorCommand(id); break;
      case kCmdFillBlock:
      case kCmdCopyBlock:
      case kCmdMoveBlock:
      case kCmdSwapBlock:
      case kCmdEraseBuffer:
      case kCmdRandomFill:
      case kCmdChecksum: BufferCommand(id); break;
      default: break;
    }
  }

  // The buffer tools; the main window's buffer information follows. Nobody
  // answers a dialog in an unattended run: each is confirmed as it opened,
  // and the checksum dialog, which changes nothing unless asked to, is not
  // shown.
  void BufferCommand(int id) {
    BufferState& b = s_.controller->Buffer();
    BlockOperations ops(b, s_.p.dialogs, s_.p.messages, s_.p.texts);
    ProgramWindow& w = s_.p.window;
    switch (id) {
      case kCmdEraseBuffer: {
        EraseDialogModel model;
        model.Open(b);
        if (s_.p.unattended || w.RunEraseDialog(model)) model.Run(ops);
        break;
      }
      case kCmdRandomFill: ops.RandomFill(); break;
      case kCmdChecksum:
        if (!s_.p.unattended) w.RunChecksumDialog(checksum_, b, s_.p.messages);
        break;
      default: {
        const BlockDialogKind kind = id == kCmdFillBlock   ? BlockDialogKind::Fill
                                     : id == kCmdCopyBlock ? BlockDialogKind::Copy
                                     : id == kCmdMoveBlock ? BlockDialogKind::Move
                                                           : BlockDialogKind::Swap;
        BlockDialogModel model(kind);
        model.Open(b);
        if (s_.p.unattended ? model.Accept(s_.p.dialogs) : w.RunBlockDialog(model, s_.p.dialogs))
          model.Run(ops, b);
        break;
      }
    }
    s_.controller->RefreshAddressInfo();
  }

 private:
  Subsystems& s_;
  ChecksumDialogModel checksum_;  // keeps its inputs while the program runs
};

// --- simulators ----------------------------------------------------------------------

// The simulators as the window shows them, and the rest of the program as
// detection and the start-up switches reach it (DetectionShell).
class Program::SimulatorsPart final : public SimulatorsRole,
                                      public DetectionShell,
                                      public SimPanelEvents,
                                      public LogicalSetupHost,
                                      public LogicalConfigRunner {
 public:
  explicit SimulatorsPart(Subsystems& s) : s_(s) {}

  // The logical configuration dialog ("ShowLogicalDialog"), then the
  // active simulator chosen again. Nobody answers it in an unattended run:
  // it is confirmed as it opened, which saves only a complete setup.
  void ShowLogicalDialog() {
    LogicalSetupModel model;
    model.Open(s_.sims);
    bool saved = false;
    if (s_.p.unattended) {
      s_.p.log.LogLine(s_.p.texts.Translate(
          "Configuration of logical simulators: confirmed unattended as it opened."));
      saved = model.Save(s_.sims, *this);
      if (!saved) s_.p.log.LogLine(s_.p.texts.Translate("Unassigned logic simulator."));
    } else {
      saved = s_.p.window.RunLogicalSetup(model, s_.sims, *this);
    }
    (void)saved;
    ChooseActiveAndShow();
  }

  void ShowPhysicalDialog() {
    PhysicalSetupModel model;
    model.Open(s_.sims);
    const bool ok = s_.p.window.RunPhysicalSetup(model, [this] {
      s_.detection->ScanForSimulators(false);
      return s_.sims.FSim;
    });
    if (ok) model.Save(s_.sims);
    s_.controller->RefreshSimPanels();
  }

  // Logical simulator n becomes the active one ("ActivateLogical"); its
  // file information comes back with it.
  void ActivateLogical(int n) {
    const int before = s_.sims.ActiveLSim;
    if (before != n && ks::ActivateLogical(s_.sims, s_.controller->Buffer(), n)) {
      if (before >= 1 && before <= 4) StoreFileInfo(before);
      s_.files->current = s_.lsim_files[static_cast<std::size_t>(n - 1)];
      s_.files->RefreshCurrentFileInfo();
      StoreFileInfo(n);
    }
    s_.controller->RefreshSimPanels();
  }

  // --- LogicalConfigRunner (start-up)
  void Run() override { ShowLogicalDialog(); }

  // --- SimPanelEvents
  void ActivateLogicalClicked(int lsim) override { ActivateLogical(lsim); }

  void SelectEpromClicked(int lsim) override {
    if (lsim != s_.sims.ActiveLSim) return;
    logsimtype& l = s_.sims.LSim[lsim];
    const int code = s_.p.window.RunSelectEprom(lsim, l, MinMemory(l, s_.sims.FSim));
    if (code >= 0) {
      ApplyEpromChoice(l, code);
      RecomputeLogical(l, s_.sims.FSim);
    }
    s_.controller->RefreshSimPanels();
  }

  void AdvancedOptionsClicked(int lsim) override {
    if (lsim != s_.sims.ActiveLSim) return;
    logsimtype& l = s_.sims.LSim[lsim];
    AdvancedOptionsModel model;
    model.Load(l, AnyFirstGenUnit(l, s_.sims.FSim));
    if (s_.p.window.RunAdvancedOptions(model, lsim, l)) model.Apply(l);
    s_.controller->RefreshSimPanels();
  }

  // --- LogicalSetupHost
  void RescanHardware() override {
    s_.detection->ScanForSimulators(false);
    // The saved setup of these units, when there is one.
    SimulatorState found = s_.sims;
    if (LoadSimulatorConfig(s_.store, s_.controller->ConfigFileName(), found) &&
        AdoptSlotAssignment(found))
      s_.sims = found;
  }
  void LogLine(const std::string& english) override {
    s_.p.log.LogLine(s_.p.texts.Translate(english));
  }
  void EraseBuffer(int n) override {
    BufferState& b = s_.controller->Buffer();
    if (!erasing_) {
      erasing_ = true;
      buffer_before_ = b.CURRBUFFER();
    }
    if (b.SELECTBUFFER(n)) {
      // The whole-buffer fill of the erase command, with its sound and report.
      BlockOperations ops(b, s_.p.dialogs, s_.p.messages, s_.p.texts);
      ops.WholeBufferFill(BufferState::BLANKCONST);
    }
    s_.lsim_files[static_cast<std::size_t>(n - 1)] = CurrentFileInfo{};
  }
  void BuffersErased() override {
    s_.files->current = s_.lsim_files[0];
    if (erasing_) s_.controller->Buffer().SELECTBUFFER(buffer_before_);
    erasing_ = false;
  }
  void SwitchResetOff(int lsim) override {
    (void)lsim;  // ActiveLSim names it meanwhile
    s_.sequence->SetReset(false);
  }

  void ScanForSimulators() override {
    // Switches that restrict the scan also send failures to the companion.
    s_.protocol->AllScanKindsEnabled = s_.command_line.Switches.AllScanKinds();
    s_.detection->SetConfigFile(s_.controller->ConfigFileName());
    const ManufacturerInfo& maker = s_.controller->Manufacturer();
    if (!maker.id.empty()) s_.detection->SetMaker(maker.id, maker.www);
    s_.detection->ApplyStartupSwitches();
  }

  void RefreshSimPanels() override {
    if (s_.sims.Active()) s_.p.window.SetResetButtonState(s_.sims.LSim[s_.sims.ActiveLSim].ResetOn);
    s_.p.window.ShowSimPanels(s_.sims);
  }

  bool DescribeActiveSimulator(ActiveSimulatorInfo& info) override {
    if (!s_.sims.Active()) return false;
    const logsimtype& l = s_.sims.LSim[s_.sims.ActiveLSim];
    info.eprom_size = EpromSize(l.EpromType);
    info.width = l.Width;
    info.buf_start = l.BufStart;
    info.dev_start = l.DevStart;
    info.dev_end = l.DevEnd;
    return true;
  }

  // --- DetectionShell
  void ShowScanningWindow(bool visible) override { s_.p.window.ShowScanningWindow(visible); }
  void ShowMainWindow() override { s_.p.window.ShowAndRaise(); }
  void SendToCompanion(std::string_view text) override { s_.companion->SendToCompanion(text); }

  void ExecuteCommand(int id) override {
    if (id >= kCmdReloadRecentFirst && id <= kCmdReloadRecentLast) {
      s_.files->ReloadFile(id - kCmdReloadRecentFirst + 1);
      s_.files_part->StoreActiveFileInfo();
      return;
    }
    s_.controller->HandleMenuItemClick(id);
  }

  void StoreFileInfo(int lsim) override {
    if (lsim >= 1 && lsim <= 4)
      s_.lsim_files[static_cast<std::size_t>(lsim - 1)] = s_.files->current;
  }

  void RefreshMainDisplay() override { s_.controller->RefreshSimPanels(); }
  void CloseWithoutSave() override { s_.controller->CloseWithoutSave(); }
  void Minimise() override { s_.p.window.MainView().Minimise(); }
  bool PortDriverMissing() override { return !s_.controller->DriverActive(); }

  void WarningBox(std::string_view caption, std::string_view text) override {
    s_.p.window.MainView().MessageBox(BoxIcon::Warning, caption, text, BoxButtons::Ok);
  }

 private:
  void ChooseActiveAndShow() {
    const int before = s_.sims.ActiveLSim;
    ChooseActive(s_.sims, s_.controller->Buffer());
    if (s_.sims.ActiveLSim != before && s_.sims.Active())
      s_.files->current = s_.lsim_files[static_cast<std::size_t>(s_.sims.ActiveLSim - 1)];
    s_.controller->RefreshSimPanels();
  }

  Subsystems& s_;
  bool erasing_ = false;
  std::int32_t buffer_before_ = 1;
};

void Program::CommandsPart::SimulatorCommand(int id) {
  SimulatorsPart& sims = *s_.simulators_part;
  switch (id) {
    case kCmdPhysicalSetup: sims.ShowPhysicalDialog(); break;
    case kCmdLogicalSetup:
    case kCmdLogicalSetupToolButton: sims.ShowLogicalDialog(); break;
    case kCmdLogicalSim1: sims.ActivateLogical(1); break;
    case kCmdLogicalSim2: sims.ActivateLogical(2); break;
    case kCmdLogicalSim3: sims.ActivateLogical(3); break;
    case kCmdLogicalSim4: sims.ActivateLogical(4); break;
    default: break;
  }
}

// --- system --------------------------------------------------------------------------

class Program::SystemPart final : public SystemDescription {
 public:
  explicit SystemPart(const TextService& texts) : texts_(texts) {}
  std::string ProcessorText() override { return ks::ProcessorText(texts_); }
  std::string SystemText() override { return ks::SystemText(); }

 private:
  const TextService& texts_;
};

// --- the program ---------------------------------------------------------------------

Program::Program(ProgramParts parts)
    : s_(std::make_unique<Subsystems>(std::move(parts))),
      command_line_(std::make_unique<CommandLinePart>(*s_)),
      port_driver_(std::make_unique<PortDriverPart>(*s_)),
      config_(std::make_unique<ConfigPart>(*s_)),
      commands_(std::make_unique<CommandsPart>(*s_)),
      files_(std::make_unique<FilesPart>(*s_)),
      simulators_(std::make_unique<SimulatorsPart>(*s_)),
      system_(std::make_unique<SystemPart>(s_->p.texts)) {
  s_->files_part = files_.get();
  s_->companion = &unplugged_.companion;
  s_->simulators_part = simulators_.get();
}

Program::~Program() = default;

ShellRoles Program::Roles() {
  return ShellRoles{*command_line_,   *port_driver_,  *config_, unplugged_.languages,
                    unplugged_.menus, *commands_,     *files_,  *simulators_,
                    *s_->companion,   s_->p.progress, *system_};
}

void Program::Attach(MainController& controller) {
  Subsystems& s = *s_;
  const ProgramParts& p = s.p;
  s.controller = &controller;
  s.options = &controller.Options();
  s.file_services = std::unique_ptr<FileServices>(
      new FileServices{controller.Buffer(), p.progress, p.dialogs, p.messages, p.texts, p.clock,
                       p.pump, s.fs, &p.window.SegmentQuestion(), nullptr});
  s.files = std::make_unique<DataFiles>(*s.file_services, p.log, *files_, s.options->Load);
  ProtocolContext ctx{s.ports->Io(),       s.serial,   p.clock, p.pump, p.log, p.dialogs, p.texts,
                      controller.Buffer(), p.progress, s.sims};
  s.protocol = std::make_unique<DownloadProtocol>(ctx);
  s.sequence = std::make_unique<DownloadSequence>(ctx, *s.protocol, &s.ports->Registry());
  ScanPortsRunner& port_dialog = p.window.PortDialog();
  s.detection = std::make_unique<Detection>(
      DetectionContext{s.sims, *s.protocol, s.ports->Io(), s.ports->Ports(), s.serial,
                       s.serial_names, p.log, p.messages, p.dialogs, p.texts, p.progress,
                       controller.Buffer(), s.store, s.options->SpecialPort});
  s.detection->SetShell(simulators_.get());
  s.detection->SetLogicalConfigRunner(simulators_.get());
  p.window.SetPanelEvents(simulators_.get());
  s.detection->SetPortDialog(p.unattended ? nullptr : &port_dialog);
  s.detection->SetFileLoader(files_.get());
  s.detection->SetDownloadSequence(s.sequence.get());
  s.detection->SetConfigFile(controller.ConfigFileName());
  s.detection->SetRecentFiles(&s.options->RecentFiles);
}

SimulatorState& Program::Simulators() {
  return s_->sims;
}
const StartupSwitches& Program::Switches() const {
  return s_->command_line.Switches;
}
PortSystem& Program::Ports() {
  return *s_->ports;
}
DataFiles& Program::Files() {
  return *s_->files;
}
DownloadSequence& Program::Sequence() {
  return *s_->sequence;
}

int Program::SwitchExitCode() const {
  if (!s_->detection) return kExitOk;
  const Detection::SwitchOutcome& o = s_->detection->Outcome();
  // The load comes first: after a failed load the unit got the wrong data
  // even when its download went through.
  if (o.load_failed) return kExitLoadFailed;
  if (o.download_failed) return kExitDownloadFailed;
  return kExitOk;
}

}  // namespace ks
