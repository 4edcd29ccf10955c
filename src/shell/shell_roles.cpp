/*
 * Lists which of the controller's roles are served by a NullRole object, in a fixed order.
 */
#include "shell/shell_roles.hpp"

namespace ks {
namespace {

template <typename Role>
void AddIfNull(std::vector<std::string>& names, const Role& role, const char* name) {
  // A dynamic_cast on the role's address detects NullRole whatever the role's interface type is;
  // this requires each role type to be polymorphic.
  if (dynamic_cast<const NullRole*>(&role) != nullptr) names.emplace_back(name);
}

}  // namespace

std::vector<std::string> NullRoleNames(const ShellRoles& roles) {
  // An empty result means that no role is a NullRole.
  std::vector<std::string> names;
  AddIfNull(names, roles.command_line, "command line");
  AddIfNull(names, roles.port_driver, "port driver");
  AddIfNull(names, roles.config, "configuration");
  AddIfNull(names, roles.languages, "languages");
  AddIfNull(names, roles.menus, "menus");
  AddIfNull(names, roles.commands, "commands");
  AddIfNull(names, roles.files, "files");
  AddIfNull(names, roles.simulators, "simulators");
  AddIfNull(names, roles.companion, "companion channel");
  AddIfNull(names, roles.cancel, "operation cancel");
  AddIfNull(names, roles.system, "system description");
  return names;
}

}  // namespace ks
