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

}  // namespace ks
