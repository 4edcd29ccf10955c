#include "program/program.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "common/exit_codes.hpp"
#include "common/help_contexts.hpp"
#include "common/replace_file.hpp"
#include "common/version.hpp"
#include "emu/unit_summary.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "files/data_files.hpp"
#include "files/directory_history.hpp"
#include "files/load_save_commands.hpp"
#include "files/watch_mode.hpp"
#include "hw/detection.hpp"
#include "hw/detection_hooks.hpp"
#include "hw/download.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_names.hpp"
#include "platform/buffer_print_file.hpp"
#include "platform/file_digest.hpp"
#include "platform/inotify_file_watch.hpp"
#include "platform/port_system.hpp"
#include "platform/posix_config_file_io.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/system_info.hpp"
#include "platform/termios_serial_port.hpp"
#include "platform/wall_clock_system.hpp"
#include "program/port_driver_choice.hpp"
#include "program/program_window.hpp"
#include "settings/common_block.hpp"
#include "settings/config_store.hpp"
#include "settings/general_options_folder.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/command_line.hpp"
#include "shell/command_table.hpp"
#include "shell/companion_channel.hpp"
#include "shell/help_files.hpp"
#include "shell/main_controller.hpp"
#include "shell/manufacturer_info.hpp"
#include "shell/progress_state.hpp"
#include "shell/recent_files.hpp"
#include "sim/address_window.hpp"
#include "sim/choose_active.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/logical_setup.hpp"
#include "sim/sim_records.hpp"
#include "sim/slot_assignment.hpp"
#include "texts/language_files_role.hpp"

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
  options.tag = SharedObjectTag();
  return options;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

std::string Hex2(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

// KESTROSIM_VIRTUAL_DUMP=prefix: the virtual units' summary in prefix.txt
// and each unit's memory in prefix-BASE-CHANNEL.bin. The files are replaced,
// so a link planted at one of the names is not written through.
void DumpVirtualUnits(emu::VirtualLptBus* bus) {
  const char* prefix = std::getenv("KESTROSIM_VIRTUAL_DUMP");
  if (prefix == nullptr || prefix[0] == '\0' || bus == nullptr) return;
  std::string summary;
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
      const std::vector<std::uint8_t>& memory = unit->Memory();
      const std::string file = std::string(prefix) + name + ".bin";
      if (!ReplaceFileContents(
              file, std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size())))
        std::fprintf(stderr, "kestrosim: cannot write %s\n", file.c_str());
      summary += line + "\n";
    }
  }
  if (!ReplaceFileContents(std::string(prefix) + ".txt", summary))
    std::fprintf(stderr, "kestrosim: cannot write %s.txt\n", prefix);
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
  MenusPart* menus_part = nullptr;
  CommandsPart* commands_part = nullptr;
  SimulatorsPart* simulators_part = nullptr;
  WatchPart* watch_part = nullptr;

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
  PosixSharedBlocks companion_blocks{SharedObjectTag()};
  SystemWallClock wall;
  // The file each logical simulator last loaded.
  std::array<CurrentFileInfo, 4> lsim_files{};
  // Watch mode over the current file.
  InotifyFileWatch file_watch;
  std::unique_ptr<WatchMode> watch;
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
                                       s_.command_line.HasSetupSwitches());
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
    // Only a program that came up has units to show; a second start that
    // handed its switches on would overwrite the dump of the first.
    if (s_.controller != nullptr && s_.controller->Ready()) DumpVirtualUnits(s_.virtual_bus);
    s_.ports->Stop();
  }

  void UseInertPortRoutines() override { s_.ports->Io().BindInert(); }
  void InitPortRoutines() override { s_.ports->Ports().EnumerateLptPorts(); }
  bool IsNtFamily() override { return true; }

 private:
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
class Program::FilesPart final : public FilesRole,
                                 public FileHost,
                                 public FileDialogHost,
                                 public FileLoader {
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

  // The current file becomes the active logical simulator's, in its record
  // and in its file information; then the panels and addresses are shown.
  void StoreActiveFileInfo() override {
    if (s_.sims.Active() && s_.files) {
      s_.sims.LSim[s_.sims.ActiveLSim].FileName = s_.files->current.buffer_file_name;
      s_.lsim_files[static_cast<std::size_t>(s_.sims.ActiveLSim - 1)] = s_.files->current;
    }
    if (s_.controller != nullptr) s_.controller->RefreshSimPanels();
  }

  // --- FileHost
  DeviceWindow ActiveDevice() override {
    DeviceWindow w;
    if (!s_.sims.Active()) return w;
    const logsimtype& l = s_.sims.LSim[s_.sims.ActiveLSim];
    w.active = true;
    w.first = l.BufStart;
    w.last = l.BufStart + EpromSize(l.EpromType) - 1;
    w.last_device_address = l.DevEnd;
    return w;
  }

  std::string ProgramName() override {
    return s_.controller != nullptr ? s_.controller->ProgramName() : std::string("KESTROSIM");
  }

  void RecordRecentFile(const RecentFileEntry& entry) override;

  void AddToDirectoryHistory(const std::string& dir) override {
    if (s_.options == nullptr) return;
    ks::AddToDirectoryHistory(s_.options->Directories, dir, [](const std::string& d) {
      std::error_code ec;
      return std::filesystem::is_directory(d, ec);
    });
  }

  // --- FileDialogHost
  std::vector<std::string> DirectoryHistory() override {
    return s_.options != nullptr ? s_.options->Directories : std::vector<std::string>{};
  }

  // "View/Edit file" opens the file with the configured editor.
  bool ViewFile(const std::string& file, std::string& error) override {
    const std::string editor =
        ChooseEditor(s_.options != nullptr ? s_.options->ExternalEditor : std::string(),
                     std::getenv("VISUAL"), std::getenv("EDITOR"));
    return ks::StartEditor(editor, file, error);
  }

  // The process's folder at start, or the newest history entry when the
  // options say so (both set when the options are read).
  std::string StartupDirectory() override {
    if (s_.options == nullptr || s_.options->StartupDirectory.empty()) return ".";
    return s_.options->StartupDirectory;
  }

  // Entry n (1..) of the recent-files list, which the saved simulator setup
  // reloads its files from.
  bool RecentFile(int index, RecentFileEntry& entry) override {
    if (s_.options == nullptr || index < 1 ||
        index > static_cast<int>(s_.options->RecentFiles.size()))
      return false;
    const ks::RecentFile& r = s_.options->RecentFiles[static_cast<std::size_t>(index - 1)];
    entry = {r.Name, static_cast<FileFormat>(r.Format), r.Start, r.End};
    return true;
  }

  // --- FileLoader
  int LoadNamedFile(const std::string& path) override {
    const TransferResult r = s_.files->LoadNamedFile(path);
    StoreActiveFileInfo();
    return r;
  }

 private:
  Subsystems& s_;
};

// --- commands ------------------------------------------------------------------------

// The simulator and the shell command handlers: what each command id does.
// Commands whose dialogs are not part of this version answer with the
// "Not available in this version." box.
class Program::CommandsPart final : public CommandsRole {
 public:
  explicit CommandsPart(Subsystems& s)
      : s_(s), simulator_([this] { NotAvailableBox(); }), shell_([this] { NotAvailableBox(); }) {
    for (int id : {kCmdLogSim1, kCmdLogSim2, kCmdLogSim3, kCmdLogSim4, kCmdPhysicalSettings,
                   kCmdLogicalConfig, kCmdLogicalConfigButton})
      simulator_.On(id, [this, id] { SimulatorCommand(id); });
    for (int id : {kCmdResetOn, kCmdResetOff})
      simulator_.On(id, [this, id] {
        s_.sequence->SetReset(id == kCmdResetOn);
        s_.controller->RefreshSimPanels();
      });
    simulator_.On(kCmdDownload, [this] { RunDownload(DownloadKind::Normal); });
    simulator_.On(kCmdFullDownload, [this] { RunDownload(DownloadKind::Full); });
    simulator_.On(kCmdWatchMode, [this] { ToggleWatchMode(); });
    for (int id : {kCmdNotAvailable301, kCmdNotAvailable395}) simulator_.NotAvailable(id);

    shell_.On(kCmdLoad, [this] {
      // A cancelled load leaves the simulator's file as it was.
      if (LoadCommand(*s_.files, s_.p.window.FileDialogs())) s_.files_part->StoreActiveFileInfo();
    });
    shell_.On(kCmdSave, [this] {
      // Only with an active logical simulator, whose buffer the dialog offers.
      if (!s_.sims.Active()) return;
      BufferState& b = s_.controller->Buffer();
      const logsimtype& l = s_.sims.LSim[s_.sims.ActiveLSim];
      b.BSIZE = l.BufSize > 0 ? l.BufSize : b.BSIZE;
      if (SaveCommand(*s_.files, s_.p.window.FileDialogs())) s_.files_part->StoreActiveFileInfo();
    });
    shell_.On(kCmdAbout, [this] { ShowAbout(); });
    shell_.On(kCmdSaveOptions, [this] { s_.controller->SaveOptionsCommand(); });
    shell_.On(kCmdView, [this] { UpdateViewMarks(); });
    shell_.On(kCmdMainToolbar, [this] { ToggleToolbar(ToolBarKind::Main); });
    shell_.On(kCmdAdditionalToolbar, [this] { ToggleToolbar(ToolBarKind::Additional); });
    shell_.On(kCmdHelpContents, [this] { ShowHelpAt(0, false); });
    shell_.On(kCmdHelpSearch, [this] { ShowHelpAt(0, true); });
    for (int n = 1; n <= kCmdReloadRecentLast - kCmdReloadMenu; ++n)
      shell_.On(kCmdReloadMenu + n, [this, n] {
        s_.files->ReloadFile(n);
        s_.files_part->StoreActiveFileInfo();
      });
    shell_.On(kCmdEpromPinout, [this] {
      const int code = s_.sims.Active() ? s_.sims.LSim[s_.sims.ActiveLSim].EpromType : -1;
      s_.p.window.MenuSide().ShowPinout(s_.p.texts.Translate("EPROM pinout"), code);
    });
    for (int id : {kCmdFillBlock, kCmdCopyBlock, kCmdMoveBlock, kCmdSwapBlock, kCmdEraseBuffer,
                   kCmdRandomFill, kCmdChecksum})
      shell_.On(id, [this, id] { BufferCommand(id); });
    shell_.On(kCmdEditBuffer, [this] { EditBuffer(); });
    shell_.On(kCmdGeneralOptions, [this] { GeneralOptions(); });
    for (int id : {kCmdNotAvailable77, kCmdNotAvailable280, kCmdLogFile}) shell_.NotAvailable(id);
  }

  CommandRoute DispatchCommand(int id) override { return RouteCommand(simulator_, shell_, id); }

  void RunDownload(DownloadKind kind) {
    s_.sequence->Download(kind);
    DumpVirtualUnits(s_.virtual_bus);
    s_.controller->RefreshSimPanels();
    UpdateLogSimItems();
  }

  const CommandHandlers& Simulator() const { return simulator_; }
  const CommandHandlers& Shell() const { return shell_; }

  // Enables each "Log. sim#" item whose logical simulator is configured.
  void UpdateLogSimItems() {
    bool configured[4];
    for (int n = 1; n <= 4; ++n) configured[n - 1] = s_.sims.LSim[n].Complete;
    s_.p.window.MenuSide().Menus().UpdateLogSimItems(configured);
  }

  // The help set at `context` (0: its contents), or its search.
  void ShowHelpAt(int context, bool search);

  // The simulator dialogs and making a logical simulator active (after the
  // simulators' part, which does them).
  void SimulatorCommand(int id);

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
        // A 16- or 32-bit simulator gets the checksums of each byte lane too.
        checksum_.lanes =
            s_.sims.Active() ? BytesPerWord(s_.sims.LSim[s_.sims.ActiveLSim].Width) : 1;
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

  // "View/Edit Buffer": the editor over the current buffer in its
  // organisation, with the active logical simulator's ranges.
  void EditBuffer();

  // "General options": the dialog over the program options; OK changes them
  // in memory (they reach the configuration file when the options are
  // saved). Nobody answers it in an unattended run: it is confirmed as it
  // opened.
  void GeneralOptions();

  // Watch mode on or off: the option, which the timer follows and the
  // configuration file keeps.
  void ToggleWatchMode();

 private:
  class EditorHost;
  class PrintFiles;
  std::unique_ptr<SearchAndReplace> search_;
  PrintDialogModel print_model_;

  void NotAvailableBox() {
    s_.p.window.MainView().MessageBox(BoxIcon::Information, s_.p.texts.Translate("Information"),
                                      s_.p.texts.Translate(kNotAvailableText), BoxButtons::Ok);
  }

  void ShowAbout() {
    MainController& c = *s_.controller;
    AboutInfo about;
    about.title = c.Title();
    about.version = ProgramVersion;
    about.build_date = BuildDate;
    // The maker's part of the about text (it starts with the title, shown
    // on its own in the box).
    about.maker = c.AboutText();
    if (const std::string head = c.Title() + "\r\n\r\n"; about.maker.rfind(head, 0) == 0)
      about.maker.erase(0, head.size());
    if (!c.Manufacturer().logo.empty())
      about.logo = (std::filesystem::path(c.ProgramDir()) / c.Manufacturer().logo).string();
    s_.p.window.MenuSide().ShowAbout(about);
  }

  void UpdateViewMarks() {
    MenuWindows& w = s_.p.window.MenuSide();
    const ViewMarks m = ComputeViewMarks(w.ToolbarVisible(ToolBarKind::Main),
                                         w.ToolbarVisible(ToolBarKind::Additional), w.LogosInUse());
    // The View submenu's item and the pop-up menu's two.
    w.Menus().SetMenuChecked(kCmdMainToolbar, m.main_checked);
    w.Menus().SetMenuChecked(kCmdAdditionalToolbar, m.additional_checked);
    if (m.logos_change) w.ShowLogos(m.show_logo, m.show_alternative_logo);
  }

  void ToggleToolbar(ToolBarKind bar) {
    MenuWindows& w = s_.p.window.MenuSide();
    w.SetToolbarVisible(bar, !w.ToolbarVisible(bar));
    UpdateViewMarks();
  }

  Subsystems& s_;
  CommandHandlers simulator_;
  CommandHandlers shell_;
  ChecksumDialogModel checksum_;  // keeps its inputs while the program runs
  GeneralOptionsModel options_model_;
};

// --- menus and help ------------------------------------------------------------------

class Program::MenusPart final : public MenusRole {
 public:
  explicit MenusPart(Subsystems& s) : s_(s) {}

  // The menus take their captions and hints from the text service when they
  // are built; once built, applying the texts (a language reloaded in test
  // mode) builds them again in the current language.
  void ApplyInterfaceTexts() override {
    if (menus_built_) BuildMenus();
  }

  void SelectHelpFile() override {
    const HelpVariant configured =
        VariantOfHelpFile(s_.options != nullptr ? s_.options->HelpFile : std::string());
    help_file_ = ChooseHelpSet(s_.p.program_dir, s_.command_line.HelpFileVariant(configured));
  }

  void BuildMenus() override {
    CommandMenu& menus = s_.p.window.MenuSide().Menus();
    menus.SetTexts(s_.p.texts);
    menus.Clear();
    menus.BuildMainMenus();
    menus.BuildDeviceMenu(s_.options != nullptr ? s_.options->RecentFiles
                                                : std::vector<ks::RecentFile>{});
    menus_built_ = true;
    if (s_.options != nullptr)
      s_.p.window.MenuSide().SetToolButtonLook(s_.options->FlatToolButtons,
                                               s_.options->ToolButtonsHint, s_.options->HintDelay);
  }

  void UpdateLogSimMenuItems() override { s_.commands_part->UpdateLogSimItems(); }

  void ShowHelp(int context) override { ShowHelpAt(context, false); }

  void ShowHelpAt(int context, bool search) {
    if (help_file_.empty()) SelectHelpFile();
    std::ifstream in(help_file_, std::ios::binary);
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) html.clear();
    if (html.empty()) {
      s_.p.window.MainView().MessageBox(
          BoxIcon::Warning, s_.p.texts.Translate("Help"),
          FormatText(s_.p.texts.Translate("The help file \"%s\" is missing or cannot be read."),
                     help_file_),
          BoxButtons::Ok);
      return;
    }
    const std::string anchor = context > 0 ? ResolveHelpContext(ReadHelpIndex(html), context) : "";
    s_.p.window.MenuSide().ShowHelpWindow(help_file_, anchor, search);
  }

  void RecordRecentFile(const RecentFileEntry& entry) {
    if (s_.options == nullptr) return;
    if (ks::RecordRecentFile(
            s_.options->RecentFiles,
            {entry.name, static_cast<std::int32_t>(entry.format), entry.start, entry.end}))
      s_.p.window.MenuSide().Menus().RebuildRecentMenu(s_.options->RecentFiles);
  }

  const std::string& HelpFile() const { return help_file_; }

 private:
  Subsystems& s_;
  std::string help_file_;
  bool menus_built_ = false;
};

// The dump file in the per-user runtime folder and the external editor.
class Program::CommandsPart::PrintFiles final : public PrintTarget {
 public:
  explicit PrintFiles(Subsystems& s) : s_(s) {}
  bool WriteDump(std::int32_t start, std::int32_t end, TSirkaSlova width) override {
    const std::string folder = PerUserRuntimeDir();
    DumpFile file;
    if (folder.empty() || !file.Create(folder)) return false;
    DumpHeading heading;
    heading.product_line = s_.controller->Title();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    if (std::strftime(text, sizeof text, "%x", &local) > 0) heading.date = text;
    if (std::strftime(text, sizeof text, "%X", &local) > 0) heading.time = text;
    if (!WriteBufferDump(s_.controller->Buffer(), file, heading, start, end, width) ||
        !file.Close()) {
      RemoveDumpFile(folder);
      return false;
    }
    path_ = file.Path();
    return true;
  }
  bool StartEditor(const std::string& option, std::string& shown) override {
    shown = ChooseEditor(option, std::getenv("VISUAL"), std::getenv("EDITOR"));
    std::string error;
    if (ks::StartEditor(shown, path_, error)) return true;
    // Nothing chosen and nothing found: say what would help.
    if (shown == "xdg-open" && !OnPath(shown)) error = kNoEditorFound;
    s_.p.log.LogLine("Editor " + shown + ": " + error);
    return false;
  }

 private:
  Subsystems& s_;
  std::string path_;
};

// The program's side of the open buffer editor.
class Program::CommandsPart::EditorHost final : public BufferEditorHost, public SearchEditor {
 public:
  EditorHost(CommandsPart& c, Subsystems& s) : c_(c), s_(s) {}

  BufferState& Buffer() override { return s_.controller->Buffer(); }
  void RunAction(EditorAction action, HexGridModel& grid,
                 const std::function<void()>& show) override {
    switch (action) {
      case EditorAction::Help: c_.ShowHelpAt(kHelpEditor, false); break;
      case EditorAction::Fill: c_.BufferCommand(kCmdFillBlock); break;
      case EditorAction::Copy: c_.BufferCommand(kCmdCopyBlock); break;
      case EditorAction::Move: c_.BufferCommand(kCmdMoveBlock); break;
      case EditorAction::Swap: c_.BufferCommand(kCmdSwapBlock); break;
      case EditorAction::Erase: c_.BufferCommand(kCmdEraseBuffer); break;
      case EditorAction::RandomFill: c_.BufferCommand(kCmdRandomFill); break;
      case EditorAction::Checksum: c_.BufferCommand(kCmdChecksum); break;
      case EditorAction::Find:
      case EditorAction::Replace: {
        SearchWindows* windows = s_.p.window.SearchDialogs();
        if (windows == nullptr) break;
        if (!c_.search_)
          c_.search_ =
              std::make_unique<SearchAndReplace>(Buffer(), *windows, s_.p.dialogs, s_.p.texts);
        grid_ = &grid;
        show_ = &show;
        c_.search_->Hladaj(action == EditorAction::Replace, grid.Elements(), grid.AktualnaAdresa(),
                           *this);
        grid_ = nullptr;
        show_ = nullptr;
        break;
      }
      case EditorAction::Print: {
        PrintFiles target(s_);
        PRINTBUFFER(grid.PrintStart(), grid.PrintEnd(), grid.Width(), Buffer().CBSIZE,
                    s_.controller->Options().ExternalEditor, c_.print_model_,
                    s_.p.window.PrintDialog(), target, s_.p.dialogs, s_.p.messages, s_.p.texts);
        break;
      }
      default: break;
    }
  }
  bool ResetOn() override { return s_.sims.Active() && s_.sims.LSim[s_.sims.ActiveLSim].ResetOn; }
  void ToggleReset() override {
    if (!s_.sims.Active()) return;
    c_.DispatchCommand(ResetOn() ? kCmdResetOff : kCmdResetOn);
  }
  void Download() override { c_.RunDownload(DownloadKind::Editor); }
  void EnablePump(bool on) override { s_.p.progress.EnableMessagePump(on); }
  void Closed() override {
    RemoveDumpFile(PerUserRuntimeDir());
    s_.controller->RefreshAddressInfo();
  }

  // SearchEditor
  // The cursor goes to the match and the window scrolls to it before the
  // search asks about it.
  void MoveCursorTo(std::int32_t element) override {
    if (grid_ != nullptr) grid_->GoToAddress(element);
    Redraw();
  }
  void Redraw() override {
    if (show_ != nullptr && *show_) (*show_)();
  }

 private:
  CommandsPart& c_;
  Subsystems& s_;
  HexGridModel* grid_ = nullptr;
  const std::function<void()>* show_ = nullptr;
};

void Program::CommandsPart::GeneralOptions() {
  if (s_.options == nullptr || s_.controller == nullptr) return;
  ProgramOptions& options = *s_.options;
  options_model_.Open(options);
  if (!s_.p.unattended) {
    MainController& c = *s_.controller;
    ProgramOptionsFolder folder(
        LanguageCheckContext{c.ProgramDir(), false, VersionNumberOf(ProgramVersion)});
    const ManufacturerInfo& m = c.Manufacturer();  // its address has its line breaks already
    GeneralOptionsContext context;
    context.folder = &folder;
    context.messages = &s_.p.messages;
    context.own_contact = {m.address, m.phone, m.fax, m.email, m.www};
    context.help = [this] { s_.menus_part->ShowHelp(kCmdGeneralOptions); };
    if (!s_.p.window.RunGeneralOptions(options_model_, context)) return;
  }
  const OptionsApplied applied = options_model_.Apply(options);
  if (applied.help_changed) s_.menus_part->SelectHelpFile();
  s_.p.window.MenuSide().SetToolButtonLook(options.FlatToolButtons, options.ToolButtonsHint,
                                           options.HintDelay);
  if (applied.restart_notice)
    s_.p.window.MainView().MessageBox(BoxIcon::Information, s_.p.texts.Translate("Information"),
                                      s_.p.texts.Translate(kLanguageRestartText), BoxButtons::Ok);
}

void Program::CommandsPart::EditBuffer() {
  BufferState& b = s_.controller->Buffer();
  const bool active = s_.sims.Active();
  std::int32_t dev_size = 0;
  logsimtype l;
  if (active) {
    l = s_.sims.LSim[s_.sims.ActiveLSim];
    AdvancedOptionsModel window;
    window.Load(l, false);
    dev_size = window.DevSize();
  }
  const std::string file = s_.files ? s_.files->current.buffer_file_name : std::string();
  const BufferEditorOpening opening =
      EditorOpeningFor(b, s_.p.texts, file, active, l.BufStart, dev_size, l.DevStart, l.DevEnd);
  EditorHost host(*this, s_);
  if (!s_.p.window.RunBufferEditor(opening, host)) s_.p.dialogs.EventSound(kSoundError);
}

void Program::CommandsPart::ShowHelpAt(int context, bool search) {
  s_.menus_part->ShowHelpAt(context, search);
}

void Program::FilesPart::RecordRecentFile(const RecentFileEntry& entry) {
  s_.menus_part->RecordRecentFile(entry);
}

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

  void ExecuteCommand(int id) override { s_.controller->HandleMenuItemClick(id); }

  void StoreFileInfo(int lsim) override {
    if (lsim >= 1 && lsim <= 4)
      s_.lsim_files[static_cast<std::size_t>(lsim - 1)] = s_.files->current;
  }

  void UseFileInfo(int lsim) override {
    if (lsim >= 1 && lsim <= 4)
      s_.files->current = s_.lsim_files[static_cast<std::size_t>(lsim - 1)];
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
    case kCmdPhysicalSettings: sims.ShowPhysicalDialog(); break;
    case kCmdLogicalConfig:
    case kCmdLogicalConfigButton: sims.ShowLogicalDialog(); break;
    case kCmdLogSim1: sims.ActivateLogical(1); break;
    case kCmdLogSim2: sims.ActivateLogical(2); break;
    case kCmdLogSim3: sims.ActivateLogical(3); break;
    case kCmdLogSim4: sims.ActivateLogical(4); break;
    default: break;
  }
  UpdateLogSimItems();
}

// --- system --------------------------------------------------------------------------

class Program::SystemPart final : public SystemDescription {
 public:
  SystemPart(const TextService& texts, int measure_ms) : texts_(texts), measure_ms_(measure_ms) {}
  std::string ProcessorText() override { return ks::ProcessorText(texts_, measure_ms_); }
  std::string SystemText() override { return ks::SystemText(); }

 private:
  const TextService& texts_;
  int measure_ms_;
};

// --- companion ------------------------------------------------------------------------

// The companion's command channel and forwarded command lines, acting on the
// program through the commands and the data files that exist.
class Program::CompanionPart final : public CompanionHost {
 public:
  explicit CompanionPart(Subsystems& s)
      : s_(s),
        channel_(s.companion_blocks, s.p.clock, s.p.log, s.wall, s.sims, *this, s.command_line,
                 s.p.diagnostics) {}

  CompanionChannel& Channel() { return channel_; }

  void SetReset(bool on) override {
    s_.commands_part->DispatchCommand(on ? kCmdResetOn : kCmdResetOff);
  }
  HostOutcome Download() override {
    s_.commands_part->DispatchCommand(kCmdDownload);
    const std::string& why = s_.sequence->Failure();
    return {why.empty(), why};
  }

  HostOutcome LoadFile(const std::string& name) override {
    if (!s_.sims.Active() || !s_.files) return {false, "No logical simulator is assigned."};
    s_.sims.LSim[s_.sims.ActiveLSim].FileName = name;
    const int result = s_.files_part->LoadNamedFile(name);
    s_.lsim_files[static_cast<std::size_t>(s_.sims.ActiveLSim - 1)] = s_.files->current;
    RefreshPanels();
    if (result == kTransferDone) return {};
    if (result != kTransferCancelled && s_.fs.FileSize(name) < 0)
      return {false, "File not found: " + name};
    return {false, std::string(DataFiles::ResultText(false, static_cast<TransferResult>(result)))};
  }

  void CloseWithoutSave() override { s_.controller->CloseWithoutSave(); }
  void Minimise() override { s_.p.window.MainView().Minimise(); }

  void Rescan(bool tva_lpt, bool tvb_lpt, bool tvb_com) override {
    StartupSwitches& sw = s_.command_line.Switches;
    sw.ScanTvaLpt = tva_lpt;
    sw.ScanTvbLpt = tvb_lpt;
    sw.ScanTvbCom = tvb_com;
    s_.detection->SetStartupSwitches(&sw, s_.command_line.HasSetupSwitches());
    s_.simulators_part->ScanForSimulators();
    RefreshPanels();
  }

  void RefreshPanels() override {
    if (s_.controller != nullptr) s_.controller->RefreshSimPanels();
  }

 private:
  Subsystems& s_;
  CompanionChannel channel_;
};

// --- watch mode ------------------------------------------------------------------------

// What a watch cycle does: reload the active logical simulator's current
// file and download it, as the Reload and Download commands do but without
// bringing the window forward; and the window's display of the mode.
class Program::WatchPart final : public WatchHost {
 public:
  explicit WatchPart(Subsystems& s) : s_(s) {}

  // Watch mode follows its option (read at start, switched by the command).
  void SyncWithOption() {
    if (!s_.watch) return;
    const bool on = s_.options != nullptr && s_.options->Load.WatchMode;
    if (on != s_.watch->Enabled()) s_.watch->SetEnabled(on);
  }

  std::string WatchedFile() override {
    if (!s_.files || !s_.sims.Active()) return {};
    return s_.files->current.name;
  }

  bool ReloadWatchedFile() override {
    // A build caught between truncating the file and writing it leaves it
    // empty; that is no image to download, whatever its format would make
    // of nothing. Nor is a pipe, socket or device put in its place: read, it
    // gives nothing or whatever comes. (A file that is gone, a folder or an
    // unreadable file get the reload's own messages.)
    const CurrentFileInfo& f = s_.files->current;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(f.name, ec);
    const bool regular = std::filesystem::is_regular_file(st);
    if ((regular && std::filesystem::file_size(f.name, ec) == 0) ||
        (!regular && std::filesystem::exists(st) && !std::filesystem::is_directory(st))) {
      s_.files->LogFileAndFormat(false, f.name, f.format);
      s_.files->LogResult(false, kTransferFailed);
      return false;
    }
    const TransferResult r = s_.files->ReloadFile(-1);
    s_.files_part->StoreActiveFileInfo();
    return r == kTransferDone;
  }

  bool DownloadActive() override {
    DownloadSequence& seq = *s_.sequence;
    const bool ok = seq.Download(DownloadKind::Editor) && !s_.p.progress.Pointers().cancel;
    DumpVirtualUnits(s_.virtual_bus);
    s_.controller->RefreshSimPanels();
    return ok && seq.DownloadOk;
  }

  void LogLine(const std::string& line) override { s_.p.log.LogLine(line); }

  std::optional<std::uint64_t> ContentDigest(const std::string& file) override {
    return FileDigest(file);
  }

  void WatchStateChanged() override {
    const WatchMode& w = *s_.watch;
    std::string text;
    if (w.Enabled())
      text = w.WatchedPath().empty() ? s_.p.texts.Translate("Watching: no file")
                                     : s_.p.texts.Translate("Watching: ") + w.WatchedPath();
    s_.p.window.ShowWatchState(w.Enabled(), text);
  }

 private:
  Subsystems& s_;
};

void Program::CommandsPart::ToggleWatchMode() {
  if (s_.options == nullptr) return;
  s_.options->Load.WatchMode = !s_.options->Load.WatchMode;
  s_.watch_part->SyncWithOption();
}

// --- the program ---------------------------------------------------------------------

Program::Program(ProgramParts parts)
    : s_(std::make_unique<Subsystems>(std::move(parts))),
      command_line_(std::make_unique<CommandLinePart>(*s_)),
      port_driver_(std::make_unique<PortDriverPart>(*s_)),
      config_(std::make_unique<ConfigPart>(*s_)),
      commands_(std::make_unique<CommandsPart>(*s_)),
      files_(std::make_unique<FilesPart>(*s_)),
      simulators_(std::make_unique<SimulatorsPart>(*s_)),
      watch_(std::make_unique<WatchPart>(*s_)),
      system_(std::make_unique<SystemPart>(s_->p.texts, s_->p.processor_measure_ms)),
      menus_(std::make_unique<MenusPart>(*s_)) {
  s_->files_part = files_.get();
  s_->p.window.SetFileDialogHost(*files_);
  s_->menus_part = menus_.get();
  s_->commands_part = commands_.get();
  s_->simulators_part = simulators_.get();
  s_->watch_part = watch_.get();
  companion_ = std::make_unique<CompanionPart>(*s_);
  s_->companion = &companion_->Channel();
  Subsystems& s = *s_;
  languages_ = std::make_unique<LanguageFilesRole>(LanguageFilesRole::Context{
      s.p.texts, VersionNumberOf(ProgramVersion),
      [&s] {
        if (!s.options) return std::pair<std::string, std::string>{kEnglishLongTexts, ""};
        return std::pair{s.options->LanguageFileL, s.options->LanguageFileS};
      },
      [&s](const std::string& warning) {
        s.p.messages.ErrorBox(s.controller ? s.controller->ProgramName() : "kestrosim", warning,
                              false);
      },
      [&s] {
        if (!s.controller) return MakerContact{};
        const ManufacturerInfo& m = s.controller->Manufacturer();
        return MakerContact{m.address, m.phone, m.fax, m.email, m.www};
      },
      [] {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char date[16], time[16];
        std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
        std::strftime(time, sizeof time, "%H:%M:%S", &tm);
        return std::pair<std::string, std::string>{date, time};
      }});
}

Program::~Program() = default;

ShellRoles Program::Roles() {
  return ShellRoles{*command_line_, *port_driver_,  *config_, *languages_,
                    *menus_,        *commands_,     *files_,  *simulators_,
                    *s_->companion, s_->p.progress, *system_};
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
  s.files->UseMasks(&s.options->Masks);
  ProtocolContext ctx{s.ports->Io(),       s.serial,   p.clock, p.pump, p.log, p.dialogs, p.texts,
                      controller.Buffer(), p.progress, s.sims};
  s.protocol = std::make_unique<DownloadProtocol>(ctx);
  // A download that fails on the line under a restricted scan (start-up
  // switches, or the companion's command) is the companion's to know.
  s.protocol->ReportToCompanion(
      [this](const std::string& text) { companion_->Channel().ReportDownloadFailure(text); });
  s.sequence = std::make_unique<DownloadSequence>(ctx, *s.protocol, &s.ports->Registry());
  s.sequence->UseIncrementalSetting(&s.options->IncrementalDownload);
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
  s.watch = std::make_unique<WatchMode>(s.file_watch, p.clock, *watch_, p.texts);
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
const CommandHandlers& Program::SimulatorCommands() const {
  return commands_->Simulator();
}
const CommandHandlers& Program::ShellCommands() const {
  return commands_->Shell();
}
const std::string& Program::HelpFile() const {
  return menus_->HelpFile();
}
LanguageFilesRole& Program::Languages() {
  return *languages_;
}
WatchMode& Program::Watch() {
  return *s_->watch;
}
int Program::WatchDescriptor() const {
  return s_->file_watch.Descriptor();
}
void Program::PollWatch() {
  if (!s_->watch) return;
  watch_->SyncWithOption();
  s_->watch->Poll();
}
CompanionChannel& Program::Companion() {
  return companion_->Channel();
}
void Program::SetArgumentChannel(TSIM_SIM* arguments) {
  companion_->Channel().SetArgumentChannel(arguments);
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
