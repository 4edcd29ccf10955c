#pragma once

// The subsystems of the program plugged into the main controller: the
// configuration file, parallel ports and the shared registry, the serial
// line, data files and the download. Each role the controller reaches is
// served by its own small object.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "common/startup_switches.hpp"
#include "shell/shell_roles.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {

class MainController;
class ProgramWindow;
class ProgressCore;
class PortSystem;
class DataFiles;
class DownloadSequence;
class CompanionChannel;
class WatchMode;
class TSIM_SIM;
class LanguageFilesRole;

// Objects the program's subsystems reach that the program's main builds.
struct ProgramParts {
  const TextService& texts;
  Clock& clock;
  const Pump& pump;
  LogSink& log;
  MessageSink& messages;
  DialogService& dialogs;
  ProgressCore& progress;
  ProgramWindow& window;
  std::string program_dir;
  std::vector<std::string> args;  // the command line, without the program
  bool unattended = false;        // nobody answers dialogs: detection scans without asking
  // Where lines go that a script starting the program must see even when
  // the log is not mirrored (standard error); may be null.
  LogSink* diagnostics = nullptr;
  // How long the processor's clock is measured for the welcome block; 0
  // leaves the frequency out (quick starts of tests and scripts).
  int processor_measure_ms = 500;
};

class Program {
 public:
  explicit Program(ProgramParts parts);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The roles the controller is built with.
  ShellRoles Roles();

  // The controller owns the buffers; the subsystems that work on them are
  // built once it exists.
  void Attach(MainController& controller);

  SimulatorState& Simulators();
  const StartupSwitches& Switches() const;
  PortSystem& Ports();
  DataFiles& Files();
  DownloadSequence& Sequence();
  // The two command handlers (the controller answers the close commands).
  const CommandHandlers& SimulatorCommands() const;
  const CommandHandlers& ShellCommands() const;
  // The help set chosen at start-up.
  const std::string& HelpFile() const;
  CompanionChannel& Companion();
  // The language files (long texts by label).
  LanguageFilesRole& Languages();
  // Watch mode (built on Attach). The event loop watches WatchDescriptor()
  // and calls Watch().FileEvents() when it is readable, and PollWatch() on a
  // timer while nothing else runs.
  WatchMode& Watch();
  int WatchDescriptor() const;
  void PollWatch();

  // The argument channel the process entry created (nullptr when it could
  // not be), read when a later start forwards its command line.
  void SetArgumentChannel(TSIM_SIM* arguments);

  // The exit code the start-up switches' load and download call for
  // (kExitOk when they did their job or were not given).
  int SwitchExitCode() const;

 private:
  struct Subsystems;
  class CommandLinePart;
  class PortDriverPart;
  class ConfigPart;
  class CommandsPart;
  class FilesPart;
  class SimulatorsPart;
  class SystemPart;
  class MenusPart;
  class CompanionPart;
  class WatchPart;

  std::unique_ptr<Subsystems> s_;
  std::unique_ptr<CommandLinePart> command_line_;
  std::unique_ptr<PortDriverPart> port_driver_;
  std::unique_ptr<ConfigPart> config_;
  std::unique_ptr<CommandsPart> commands_;
  std::unique_ptr<FilesPart> files_;
  std::unique_ptr<SimulatorsPart> simulators_;
  std::unique_ptr<WatchPart> watch_;
  std::unique_ptr<SystemPart> system_;
  std::unique_ptr<MenusPart> menus_;
  std::unique_ptr<CompanionPart> companion_;
  std::unique_ptr<LanguageFilesRole> languages_;
};

}  // namespace ks
