/*
 * Builds the whole program as one heap object: the platform objects (configuration file I/O,
 * parallel ports with the shared registry, serial lines, file system, shared blocks, wall clock,
 * file watch), the subsystems over them, and the parts that fill the command tables and serve the
 * controller's roles. In the initialiser list each object is given only objects declared above it.
 * Links that run to later members are set in the constructor body. Program's accessors hand out
 * references into that object, and the exit code for the start-up switches comes from detection's
 * outcome.
 */
#include "program/program.hpp"

#include <ctime>
#include <utility>

#include "common/exit_codes.hpp"
#include "common/version.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "files/data_files.hpp"
#include "files/watch_mode.hpp"
#include "hw/detection.hpp"
#include "hw/download.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_names.hpp"
#include "platform/inotify_file_watch.hpp"
#include "platform/port_system.hpp"
#include "platform/posix_config_file_io.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "platform/serial_lines.hpp"
#include "platform/termios_serial_port.hpp"
#include "platform/wall_clock_system.hpp"
#include "program/buffer_tools_part.hpp"
#include "program/companion_part.hpp"
#include "program/download_part.hpp"
#include "program/files_part.hpp"
#include "program/menus_part.hpp"
#include "program/options_part.hpp"
#include "program/port_driver_choice.hpp"
#include "program/program_commands.hpp"
#include "program/program_window.hpp"
#include "program/sim_display.hpp"
#include "program/simulators_part.hpp"
#include "program/startup_roles.hpp"
#include "program/watch_part.hpp"
#include "settings/config_store.hpp"
#include "shell/command_line.hpp"
#include "shell/progress_state.hpp"
#include "texts/language_files_role.hpp"

namespace ks {
namespace {

// How long the processor's clock is measured for the welcome block.
constexpr int kProcessorMeasureMs = 500;

// The port system on the driver KESTROSIM_VIRTUAL_HW or the system offers;
// `bus` is the virtual bus (owned by the port system's driver).
std::unique_ptr<PortSystem> MakePorts(Clock& clock, emu::VirtualLptBus*& bus) {
  // A null from getenv, when the variable is unset, sends ChoosePortDriver straight to the system
  // driver, and `bus` is then left null.
  ProgramPortChoice choice = ChoosePortDriver(std::getenv("KESTROSIM_VIRTUAL_HW"), clock);
  bus = choice.bus;
  // KESTROSIM_REGISTRY gives the shared registry a name of its own (see
  // SharedObjectTag): processes with different names never meet.
  PosixRegistryOptions registry;
  registry.tag = SharedObjectTag();
  // The choice is moved in, so the port system owns the driver and, with it, the virtual bus that
  // `bus` points to.
  return std::make_unique<PortSystem>(clock, std::move(choice), registry);
}

// Date and time for the language files' context. The date is two-digit day and month and
// four-digit year joined by dots (10 characters), and the time is 24-hour HH:MM:SS (8 characters).
// Both fit their 16-byte buffers with the terminator. localtime_r fills a local tm rather than the
// shared static one of localtime.
std::pair<std::string, std::string> DateAndTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  return {date, time};
}

}  // namespace

// The platform's objects, the subsystems built over them, then the parts,
// each given what it works on; declared in the order they are built.
struct Program::Parts {
  // Members are initialised in their declaration order below, not in the order of this list. Each
  // initialiser reads only members declared above its own.
  Parts(ProgramParts parts, ProgramState& state_in)
      : p(std::move(parts)),
        s(p.services),
        window(p.window),
        view(window.MainView()),
        state(state_in),
        ports(MakePorts(s.clock, virtual_bus)),
        system_serial(EnumerateSerialDevices()),
        serial_names({}, SerialPortsVariable(), system_serial),
        serial([this](const std::string& name) { return serial_names.DevicePath(name); }),
        command_line(p.args),
        file_services{state.buffer, s.progress, s.dialogs,
                      s.messages,   s.texts,    s.clock,
                      s.pump,       fs,         &window.SegmentQuestion(),
                      nullptr},
        protocol_context{ports->Io(), serial,  s.clock,      s.pump,     s.log,
                         s.dialogs,   s.texts, state.buffer, s.progress, state.sims},
        protocol(protocol_context),
        sequence(protocol_context, protocol, &ports->Registry()),
        detection(DetectionContext{state.sims, protocol, ports->Io(), ports->Ports(), serial,
                                   serial_names, s.log, s.messages, s.dialogs, s.texts, s.progress,
                                   state.buffer, store, state.options.SpecialPort}),
        commands(view, s.texts),
        menus(s, state, command_line, window.MenuSide(), view, p.program_dir, commands.Shell()),
        file_host(state, menus),
        files(file_services, s.log, file_host, state.options.Load),
        display(window, view, window.MenuSide(), state, files.current),
        files_part(files, state, display, window, commands.Shell()),
        download(sequence, s.progress, display, virtual_bus, commands.Simulator()),
        companion(s, state,
                  {companion_blocks, wall, fs, command_line, detection, protocol, download,
                   files_part, files, display, view}),
        simulators(s, state,
                   {detection, protocol, sequence, files, store, command_line, display,
                    companion.Channel(), commands, window, window, view},
                   commands.Simulator()),
        buffer_tools(s, state, {files, menus, download, display, window}, commands.Shell()),
        options(s, state, menus, window, view, commands.Shell()),
        watch(s, state, file_watch, files, files_part, download, window, commands.Simulator()),
        command_line_role(command_line, state.options, detection),
        port_driver(*ports, s.log, s.texts, state, virtual_bus),
        config(store, config_io, serial_names, system_serial, p.program_dir, state, s.log, s.texts),
        system(s.texts, p.quick_start ? 0 : kProcessorMeasureMs),
        languages(LanguageFilesRole::Context{
            s.texts, VersionNumberOf(ProgramVersion),
            [this] {
              return std::pair{state.options.LanguageFileL, state.options.LanguageFileS};
            },
            [this](const std::string& warning) {
              s.messages.ErrorBox(state.identity.program_name, warning, false);
            },
            [this] {
              const ManufacturerInfo& m = state.identity.maker;
              return MakerContact{m.address, m.phone, m.fax, m.email, m.www};
            },
            &DateAndTimeNow}) {
    // The body makes the links from earlier members to later ones, such as detection to
    // simulators, files_part and sequence, and protocol to companion. The list cannot make these
    // without touching members not yet built.
    command_line.SetPortLayer(&ports->Ports());
    files.UseMasks(&state.options.Masks);
    // A download that fails on the line under a restricted scan (start-up
    // switches, or the companion's command) is the companion's to know.
    protocol.ReportToCompanion(
        [this](const std::string& text) { companion.Channel().ReportDownloadFailure(text); });
    sequence.UseIncrementalSetting(&state.options.IncrementalDownload);
    // A zero result pause keeps a download's result from being held on the progress display.
    if (p.quick_start) sequence.SetResultPause(0);
    detection.SetShell(&simulators);
    detection.SetLogicalConfigRunner(&simulators);
    // In an unattended run detection gets no port dialog, only null.
    detection.SetPortDialog(s.unattended ? nullptr : &window.PortDialog());
    detection.SetFileLoader(&files_part);
    detection.SetDownloadSequence(&sequence);
    detection.SetConfigFile(state.identity.config_file);
    detection.SetRecentFiles(&state.options.RecentFiles);
    window.SetFileDialogHost(file_host);
    window.SetPanelEvents(&simulators);
  }

  // Declaration order is construction order, and destruction runs in reverse: the parts go first,
  // then the subsystems, then the platform objects they refer to. Reordering can leave an
  // initialiser or destructor using an unbuilt or destroyed member.
  ProgramParts p;
  const ProgramServices& s;
  ProgramWindow& window;
  View& view;
  ProgramState& state;

  // The platform.
  emu::VirtualLptBus* virtual_bus = nullptr;
  PosixConfigFileIo config_io;
  // store is built on config_io, so config_io has to stay declared above it.
  ConfigStore store{config_io};
  std::unique_ptr<PortSystem> ports;
  std::vector<std::string> system_serial;  // the system's serial devices, listed once
  SerialPortNames serial_names;
  SerialLines serial;  // local devices and lines on other hosts
  PosixFileSystem fs;
  PosixSharedBlocks companion_blocks{SharedObjectTag()};
  SystemWallClock wall;
  InotifyFileWatch file_watch;  // watch mode over the current file

  // The subsystems.
  CommandLine command_line;
  FileServices file_services;
  ProtocolContext protocol_context;
  DownloadProtocol protocol;
  DownloadSequence sequence;
  Detection detection;

  // The parts.
  ProgramCommands commands;
  MenusPart menus;
  FileHostPart file_host;
  DataFiles files;
  SimDisplay display;
  FilesPart files_part;
  DownloadPart download;
  CompanionPart companion;
  SimulatorsPart simulators;
  BufferToolsPart buffer_tools;
  OptionsPart options;
  WatchPart watch;
  CommandLinePart command_line_role;
  PortDriverPart port_driver;
  ConfigPart config;
  SystemPart system;
  LanguageFilesRole languages;
};

// Parts lives on the heap behind parts_ for as long as this Program does, and every accessor below
// returns a reference into it.
Program::Program(ProgramParts parts, ProgramState& state)
    : parts_(std::make_unique<Parts>(std::move(parts), state)) {}

// Defaulted here rather than in the header, because unique_ptr needs the full definition of Parts
// to delete it.
Program::~Program() = default;

// Each role is a member of Parts, except the progress service, which comes from the shared
// services.
ShellRoles Program::Roles() {
  Parts& x = *parts_;
  return ShellRoles{x.command_line_role, x.port_driver, x.config,
                    x.languages,         x.menus,       x.commands,
                    x.files_part,        x.simulators,  x.companion.Channel(),
                    x.s.progress,        x.system};
}

SimulatorState& Program::Simulators() {
  return parts_->state.sims;
}
const StartupSwitches& Program::Switches() const {
  return parts_->command_line.Switches;
}
PortSystem& Program::Ports() {
  return *parts_->ports;
}
DataFiles& Program::Files() {
  return parts_->files;
}
DownloadSequence& Program::Sequence() {
  return parts_->sequence;
}
const CommandHandlers& Program::SimulatorCommands() const {
  return parts_->commands.Simulator();
}
const CommandHandlers& Program::ShellCommands() const {
  return parts_->commands.Shell();
}
const std::string& Program::HelpFile() const {
  return parts_->menus.HelpFile();
}
LanguageFilesRole& Program::Languages() {
  return parts_->languages;
}
WatchMode& Program::Watch() {
  return parts_->watch.Mode();
}
int Program::WatchDescriptor() const {
  return parts_->file_watch.Descriptor();
}
void Program::PollWatch() {
  parts_->watch.Poll();
}
CompanionChannel& Program::Companion() {
  return parts_->companion.Channel();
}
void Program::SetArgumentChannel(TSIM_SIM* arguments) {
  parts_->companion.Channel().SetArgumentChannel(arguments);
}

// With neither flag set the result is kExitOk.
int Program::SwitchExitCode() const {
  const Detection::SwitchOutcome& o = parts_->detection.Outcome();
  // The load comes first: after a failed load the unit got the wrong data
  // even when its download went through.
  if (o.load_failed) return kExitLoadFailed;
  if (o.download_failed) return kExitDownloadFailed;
  return kExitOk;
}

}  // namespace ks
