#pragma once

// The subsystems the main controller reaches, one small interface each,
// owned by the subsystem that serves it.

#include <string>
#include <vector>

#include "common/progress.hpp"
#include "common/system_description.hpp"
#include "files/files_role.hpp"
#include "hw/port_driver_role.hpp"
#include "hw/simulators_role.hpp"
#include "ipc/companion_role.hpp"
#include "settings/config_role.hpp"
#include "shell/command_line_role.hpp"
#include "shell/commands_role.hpp"
#include "shell/menus_role.hpp"
#include "texts/languages_role.hpp"

namespace ks {

struct ShellRoles {
  CommandLineRole& command_line;
  PortDriverRole& port_driver;
  ConfigRole& config;
  LanguagesRole& languages;
  MenusRole& menus;
  CommandsRole& commands;
  FilesRole& files;
  SimulatorsRole& simulators;
  CompanionRole& companion;
  OperationCancel& cancel;
  SystemDescription& system;
};

// The names of the roles served by a null object (a subsystem that is not
// plugged in), in the order of ShellRoles: "command line", "port driver",
// "configuration", "languages", "menus", "commands", "files", "simulators",
// "companion channel", "operation cancel", "system description".
std::vector<std::string> NullRoleNames(const ShellRoles& roles);

}  // namespace ks
