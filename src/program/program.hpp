#pragma once

// The program's parts wired over its state and the objects its main built:
// the configuration file, parallel ports and the shared registry, the serial
// line, data files, the download, detection, the companion and watch mode.
// Each role the main controller reaches is served by one of the parts.

#include <memory>
#include <string>

#include "common/startup_switches.hpp"
#include "program/program_parts.hpp"
#include "shell/program_state.hpp"
#include "shell/shell_roles.hpp"

namespace ks {

class CommandHandlers;
class CompanionChannel;
class DataFiles;
class DownloadSequence;
class LanguageFilesRole;
class PortSystem;
class TSIM_SIM;
class WatchMode;

class Program {
 public:
  Program(ProgramParts parts, ProgramState& state);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The roles the controller is built with.
  ShellRoles Roles();

  SimulatorState& Simulators();
  const StartupSwitches& Switches() const;
  PortSystem& Ports();
  DataFiles& Files();
  DownloadSequence& Sequence();
  // The two command tables (the controller answers the close commands).
  const CommandHandlers& SimulatorCommands() const;
  const CommandHandlers& ShellCommands() const;
  // The help set chosen at start-up.
  const std::string& HelpFile() const;
  CompanionChannel& Companion();
  // The language files (long texts by label).
  LanguageFilesRole& Languages();
  // Watch mode. The event loop watches WatchDescriptor() and calls
  // Watch().FileEvents() when it is readable, and PollWatch() on a timer
  // while nothing else runs.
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
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ks
