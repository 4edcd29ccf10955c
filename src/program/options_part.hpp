#pragma once

#include "program/program_parts.hpp"
#include "settings/general_options_model.hpp"
#include "settings/options_windows.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"
#include "shell/view.hpp"

namespace ks {

class MenusPart;

// "General options": the dialog over the program options; OK changes them in
// memory (they reach the configuration file when the options are saved).
// Nobody answers it in an unattended run: it is confirmed as it opened.
class OptionsPart {
 public:
  OptionsPart(const ProgramServices& services, ProgramState& state, MenusPart& menus,
              OptionsWindows& windows, View& view, CommandHandlers& shell);

  void GeneralOptions();

 private:
  const ProgramServices& s_;
  ProgramState& state_;
  MenusPart& menus_;
  OptionsWindows& windows_;
  View& view_;
  GeneralOptionsModel model_;
};

}  // namespace ks
