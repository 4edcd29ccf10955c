/*
 * Builds the menus and the tool-button look from the options and texts, shows help, the about box
 * and the pinout, and keeps the View marks in step with the toolbars. The constructor registers
 * the shell commands. BuildMenus must run once before ApplyInterfaceTexts rebuilds anything, and
 * the help file is chosen on the first help request.
 */
#include "program/menus_part.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/help_contexts.hpp"
#include "common/version.hpp"
#include "program/sim_display.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_line.hpp"
#include "shell/help_files.hpp"
#include "shell/recent_files.hpp"

namespace ks {

MenusPart::MenusPart(const ProgramServices& services, ProgramState& state,
                     const CommandLine& command_line, MenuWindows& windows, View& view,
                     std::string program_dir, CommandHandlers& shell)
    : s_(services),
      state_(state),
      command_line_(command_line),
      windows_(windows),
      view_(view),
      program_dir_(std::move(program_dir)) {
  shell.On(kCmdAbout, [this] { ShowAbout(); });
  shell.On(kCmdView, [this] { UpdateViewMarks(); });
  shell.On(kCmdMainToolbar, [this] { ToggleToolbar(ToolBarKind::Main); });
  shell.On(kCmdAdditionalToolbar, [this] { ToggleToolbar(ToolBarKind::Additional); });
  shell.On(kCmdHelpContents, [this] { ShowHelpAt(0, false); });
  shell.On(kCmdHelpSearch, [this] { ShowHelpAt(0, true); });
  shell.On(kCmdEpromPinout, [this] {
    const SimulatorState& sims = state_.sims;
    const int code = sims.Active() ? sims.LSim[sims.ActiveLSim].EpromType : -1;
    windows_.ShowPinout(s_.texts.Translate("EPROM pinout"), code);
  });
}

void MenusPart::ApplyInterfaceTexts() {
  // Before the first BuildMenus there is nothing to translate; after it, the whole menu tree is
  // rebuilt with the new texts.
  if (menus_built_) BuildMenus();
}

void MenusPart::SelectHelpFile() {
  const HelpVariant configured = VariantOfHelpFile(state_.options.HelpFile);
  // The configured help file's variant goes through the command line's HelpFileVariant before
  // ChooseHelpSet picks the file in the program folder.
  help_file_ = ChooseHelpSet(program_dir_, command_line_.HelpFileVariant(configured));
}

void MenusPart::BuildMenus() {
  CommandMenu& menus = windows_.Menus();
  menus.SetTexts(s_.texts);
  // Clearing first lets a rebuild after a change of texts start from an empty menu instead of
  // adding to the old items.
  menus.Clear();
  menus.BuildMainMenus();
  menus.BuildDeviceMenu(state_.options.RecentFiles);
  menus_built_ = true;
  // The tool-button look is applied again after every build.
  ApplyToolButtonLook();
}

void MenusPart::ApplyToolButtonLook() {
  const ProgramOptions& o = state_.options;
  windows_.SetToolButtonLook(o.FlatToolButtons, o.ToolButtonsHint, o.HintDelay);
}

void MenusPart::UpdateLogSimMenuItems() {
  ShowLogSimItems(windows_, state_.sims);
}

void MenusPart::ShowHelpAt(int context, bool search) {
  // help_file_ stays empty until the first help request; if the choice yields an empty name, the
  // choice is made again on the next request.
  if (help_file_.empty()) SelectHelpFile();
  std::ifstream in(help_file_, std::ios::binary);
  std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that failed, for instance because the file could not be opened, leaves html empty, so
  // the warning below covers a missing file as well as an empty one.
  if (!in.good() && !in.eof()) html.clear();
  if (html.empty()) {
    view_.MessageBox(
        BoxIcon::Warning, s_.texts.Translate("Help"),
        FormatText(s_.texts.Translate("The help file \"%s\" is missing or cannot be read."),
                   help_file_),
        BoxButtons::Ok);
    return;
  }
  // Context 0 (contents or search) opens the file at its top; any other context is looked up in
  // the file's index to find an anchor.
  const std::string anchor = context > 0 ? ResolveHelpContext(ReadHelpIndex(html), context) : "";
  windows_.ShowHelpWindow(help_file_, anchor, search);
}

void MenusPart::RecordRecentFile(const RecentFileEntry& entry) {
  std::vector<RecentFile>& recent = state_.options.RecentFiles;
  // The recent menu is rebuilt only when the list reports a change.
  if (ks::RecordRecentFile(
          recent, {entry.name, static_cast<std::int32_t>(entry.format), entry.start, entry.end}))
    windows_.Menus().RebuildRecentMenu(recent);
}

void MenusPart::ShowAbout() {
  const ProgramIdentity& id = state_.identity;
  AboutInfo about;
  about.title = id.title;
  about.version = ProgramVersion;
  about.build_date = BuildDate;
  // The maker's part of the about text (it starts with the title, shown
  // on its own in the box).
  about.maker = AboutText(id, s_.texts);
  // For example, with title "T", a maker text "T\r\n\r\nX" becomes "X"; a text that does not begin
  // with exactly the title and a blank line stays whole.
  if (const std::string head = id.title + "\r\n\r\n"; about.maker.rfind(head, 0) == 0)
    about.maker.erase(0, head.size());
  if (!id.maker.logo.empty())
    about.logo = (std::filesystem::path(id.program_dir) / id.maker.logo).string();
  windows_.ShowAbout(about);
}

void MenusPart::UpdateViewMarks() {
  MenuWindows& w = windows_;
  const ViewMarks m = ComputeViewMarks(w.ToolbarVisible(ToolBarKind::Main),
                                       w.ToolbarVisible(ToolBarKind::Additional), w.LogosInUse());
  // The View submenu's item and the pop-up menu's two.
  w.Menus().SetMenuChecked(kCmdMainToolbar, m.main_checked);
  w.Menus().SetMenuChecked(kCmdAdditionalToolbar, m.additional_checked);
  // Logos are shown again only when ComputeViewMarks reports a change.
  if (m.logos_change) w.ShowLogos(m.show_logo, m.show_alternative_logo);
}

void MenusPart::ToggleToolbar(ToolBarKind bar) {
  MenuWindows& w = windows_;
  // The marks are worked out again after the toggle, so the menu's check marks follow the
  // toolbar's actual visibility.
  w.SetToolbarVisible(bar, !w.ToolbarVisible(bar));
  UpdateViewMarks();
}

}  // namespace ks
