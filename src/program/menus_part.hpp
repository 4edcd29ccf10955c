#pragma once

#include <string>

#include "files/data_files.hpp"
#include "program/program_parts.hpp"
#include "shell/command_router.hpp"
#include "shell/command_table.hpp"
#include "shell/menu_windows.hpp"
#include "shell/menus_role.hpp"
#include "shell/program_state.hpp"

namespace ks {

class CommandLine;

// The menus and tool bars, the help, the about box and the pin-out window;
// the commands of the View and Help menus; the recent-files menu.
class MenusPart final : public MenusRole {
 public:
  MenusPart(const ProgramServices& services, ProgramState& state, const CommandLine& command_line,
            MenuWindows& windows, View& view, std::string program_dir, CommandHandlers& shell);

  // The menus take their captions and hints from the text service when they
  // are built; once built, applying the texts (a language reloaded in test
  // mode) builds them again in the current language.
  void ApplyInterfaceTexts() override;
  void SelectHelpFile() override;
  void BuildMenus() override;
  void UpdateLogSimMenuItems() override;
  void ShowHelp(int context) override { ShowHelpAt(context, false); }

  // The help set at `context` (0: its contents), or its search.
  void ShowHelpAt(int context, bool search);
  // A transferred file goes to the top of the recent files and their menu.
  void RecordRecentFile(const RecentFileEntry& entry);
  // The tool buttons as the options say.
  void ApplyToolButtonLook();

  const std::string& HelpFile() const { return help_file_; }

 private:
  void ShowAbout();
  void UpdateViewMarks();
  void ToggleToolbar(ToolBarKind bar);

  const ProgramServices& s_;
  ProgramState& state_;
  const CommandLine& command_line_;
  MenuWindows& windows_;
  View& view_;
  std::string program_dir_;
  std::string help_file_;
  bool menus_built_ = false;
};

}  // namespace ks
