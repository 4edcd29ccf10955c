#pragma once

#include "program/program_parts.hpp"
#include "settings/general_options_model.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"

namespace ks {

class MenusPart;

// "General options": the dialog over the program options; OK changes them in
// memory (they reach the configuration file when the options are saved).
// Nobody answers it in an unattended run: it is confirmed as it opened.
class OptionsPart {
 public:
  OptionsPart(const ProgramParts& p, ProgramState& state, MenusPart& menus, CommandHandlers& shell);

  void GeneralOptions();

 private:
  const ProgramParts& p_;
  ProgramState& state_;
  MenusPart& menus_;
  GeneralOptionsModel model_;
};

}  // namespace ks
