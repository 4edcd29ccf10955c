#pragma once

#include "shell/command_router.hpp"
#include "shell/commands_role.hpp"

namespace ks {

class TextService;
class View;

// The two command tables, simulator commands and shell commands, which each
// part of the program fills with its own command ids; and the commands whose
// dialogs are not part of this version, which answer with the "Not available
// in this version." box.
class ProgramCommands final : public CommandsRole {
 public:
  ProgramCommands(View& view, const TextService& texts);

  CommandRoute DispatchCommand(int id) override { return RouteCommand(simulator_, shell_, id); }

  CommandHandlers& Simulator() { return simulator_; }
  CommandHandlers& Shell() { return shell_; }

 private:
  void NotAvailableBox();

  View& view_;
  const TextService& texts_;
  CommandHandlers simulator_;
  CommandHandlers shell_;
};

}  // namespace ks
