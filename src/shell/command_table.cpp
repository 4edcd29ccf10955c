/*
 * Holds the command rows and the tool button rows in constexpr arrays with static storage, and
 * answers lookups into them. FindCommand and FindToolButton scan linearly and return the first
 * match. A pointer they return stays valid for the whole run, and a repeated id or name would be
 * shadowed by its earlier row. ToolButtonHint joins the two tables: a button without a hint of its
 * own borrows the hint of its command's row. That hint is translated, and then the button's
 * shortcut suffix is appended untranslated.
 */
#include "shell/command_table.hpp"

#include <algorithm>
#include <array>

#include "shell/command_ids.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

using H = CommandHandler;

// Shared by the Load row and, through ToolButtonHint, by the Load button, whose own hint is empty.
constexpr std::string_view kLoadHint =
    "Analyzing format and loading file from disk to buffer by selected format";
// Shared the same way by the Save row and the Save button.
constexpr std::string_view kSaveHint = "Save buffer or its part to file on disk by selected format";

// Recent-file rows 16001..16008 share one caption and hint; the menu shows the
// file name instead.
constexpr CommandInfo Recent(int id) {
  // Every recent-file row has the same caption, no shortcut, kRecentHint and the Shell handler.
  // RebuildRecentMenu gives each menu item a numbered file name as caption instead of this one.
  return {id, "Reload recent file", "", kRecentHint, H::Shell};
}

// A row with an empty caption, such as the exit-with-save row or the not-available rows, has no
// menu item but still names its handler. Rows with handler None are menus, submenus or the two
// hidden items, and AddCommand makes hidden items invisible. Every lookup goes by id through
// FindCommand.
constexpr std::array kCommands = {
    CommandInfo{kCmdFileMenu, "&File", "", "Source file(s) manipulation", H::None},
    CommandInfo{kCmdBufferMenu, "&Buffer", "", "Buffer manipulation", H::None},
    CommandInfo{kCmdLoad, "&Load...", "F3", kLoadHint, H::Shell},
    CommandInfo{kCmdSave, "&Save...", "F2", kSaveHint, H::Shell},
    CommandInfo{kCmdLogSim1, "Log. sim#&1", "Alt+1", "Select logical simulator #1 as active",
                H::Simulator},
    CommandInfo{kCmdResetOff, "R&eset OFF", "F8", "Turn off RESET of current logical simulator",
                H::Simulator},
    CommandInfo{kCmdDownload, "&Download", "F9",
                "Transfer data to current logical simulator by current download sequence",
                H::Simulator},
    CommandInfo{kCmdDeviceMenu, "&Device", "",
                "Manipulation with configuration of simulators, application reset and download",
                H::None},
    CommandInfo{kCmdOptionsMenu, "O&ptions", "",
                "Set defaults for HEX load, Log file, Help, masks and other options...", H::None},
    CommandInfo{kCmdExitWithoutSave, "Exit with&out save...", "Alt+Q",
                "Terminate program and exit to windows - without save settings", H::Controller},
    CommandInfo{kCmdExitWithSave, "", "", "", H::Controller},
    CommandInfo{kCmdAbout, "&About...", "", "Show the program's version and maker information",
                H::Shell},
    CommandInfo{kCmdSaveOptions, "S&ave options", "",
                "Save all the settings you've made in the Options menu", H::Controller},
    CommandInfo{kCmdGeneralOptions, "&General options", "", "Set general options in program...",
                H::Shell},
    CommandInfo{kCmdView, "View", "",
                "Show/Hide some of visual components, such as button toolbars.", H::Shell},
    CommandInfo{kCmdAdditionalToolbar, "Additional toolbar", "", kToolbarToggleHint, H::Shell},
    CommandInfo{kCmdMainToolbar, "Main toolbar", "", kToolbarToggleHint, H::Shell},
    CommandInfo{kCmdEditBuffer, "&View/Edit...", "F4", "View or edit data in current buffer",
                H::Shell},
    CommandInfo{kCmdFillBlock, "&Fill block...", "",
                "Fill buffer or part of buffer by specified data", H::Shell},
    CommandInfo{kCmdCopyBlock, "&Copy block...", "", "Copy block from buffer on target address",
                H::Shell},
    CommandInfo{kCmdMoveBlock, "&Move block", "", "Move block from buffer on target address",
                H::Shell},
    CommandInfo{kCmdEraseBuffer, "&Erase", "Ctrl+F2", "Fill all buffer by specified data",
                H::Shell},
    CommandInfo{kCmdChecksum, "C&hecksum...", "", "Get checksum of selected part of buffer",
                H::Shell},
    CommandInfo{kCmdNotAvailable77, "", "", "", H::Shell},
    CommandInfo{kCmdRandomFill, "Fill &random data", "Ctrl+Shift+F2",
                "Fill whole buffer with random data", H::Shell},
    CommandInfo{kCmdLogSim2, "Log. sim#&2", "Alt+2", "Select logical simulator #2 as active",
                H::Simulator},
    CommandInfo{kCmdPhysicalSettings, "", "", "", H::Simulator},
    CommandInfo{kCmdLogicalConfig, "&Configuration", "F5", "Set logical simulators configuration",
                H::Simulator},
    CommandInfo{kCmdNotAvailable280, "", "", "", H::Shell},
    CommandInfo{kCmdLogSim3, "Log. sim#&3", "Alt+3", "Select logical simulator #3 as active",
                H::Simulator},
    CommandInfo{kCmdSwapBlock, "&Swap block...", "",
                "Swap the high- and low-order bytes of the byte pairs in buffer block", H::Shell},
    CommandInfo{kCmdNotAvailable301, "", "", "", H::Simulator},
    CommandInfo{kCmdLogicalConfigButton, "", "", "", H::Simulator},
    CommandInfo{kCmdLogSim4, "Log. sim#&4", "Alt+4", "Select logical simulator #4 as active",
                H::Simulator},
    CommandInfo{kCmdInternalInfo, "Internal INFO", "Shift+Alt+I",
                "Poskytne zakladne informacie o podmienkach behu programu", H::None, true},
    CommandInfo{kCmdLogFile, "&Log file", "", "Settings for LOG FILE control", H::Shell},
    CommandInfo{kCmdNotAvailable395, "", "", "", H::Simulator},
    CommandInfo{kCmdServiceMode, "Service mode", "Shift+Ctrl+P",
                "Len pre vnutorne pouzitie a pre distributorov", H::None, true},
    CommandInfo{kCmdResetOn, "&Reset ON", "F7", "Turn on RESET of current logical simulator",
                H::Simulator},
    CommandInfo{kCmdFullDownload, "&Full download", "Shift+F9",
                "Transfer every block to current logical simulator, also those it holds already",
                H::Simulator},
    CommandInfo{kCmdWatchMode, "&Watch mode", "",
                "Reload and download the current file whenever it changes on disk", H::Simulator},
    CommandInfo{kCmdHelpMenu, "&Help", "", "Help menu", H::None},
    CommandInfo{kCmdHelpContents, "&Contents", "F1", "Help contents", H::Shell},
    CommandInfo{kCmdHelpSearch, "&Search for Help On...", "", "Search in help", H::Shell},
    CommandInfo{kCmdReloadMenu, "Reload", "", kRecentHint, H::None},
    Recent(16001),
    Recent(16002),
    Recent(16003),
    Recent(16004),
    Recent(16005),
    Recent(16006),
    Recent(16007),
    Recent(16008),
    CommandInfo{kCmdEpromPinout, "EPROM pinout", "",
                "Show the pin-out of the active logical simulator's EPROM type", H::Shell},
};

using T = ToolBarKind;
// Buttons whose visible field is false stay in the table but are not shown. Only the split buttons
// belong to the additional tool bar; all others take the default main bar. A button with id 0 runs
// no command, and it gets a hint only if it has its own, like the blank-check button.
constexpr std::array kToolButtons = {
    ToolButtonInfo{"ToolBtnLoad", "Load\\# for speed button", kCmdLoad, "", " (F3)",
                   "document-open", true},
    ToolButtonInfo{"toolbtnFileHistory", "", 0, "", "", "document-open-recent", true},
    ToolButtonInfo{"ToolBtnSave", "Save\\# for speed button", kCmdSave, "", " (F2)",
                   "document-save", true},
    ToolButtonInfo{"ToolBtnEdit", "Edit\\# for speed button", kCmdEditBuffer, "", " (F4)",
                   "accessories-text-editor", true},
    ToolButtonInfo{"SimResetSpeedButton1", "", kCmdResetOn,
                   "Turn on/off RESET of current logical simulator", " (On:F7/Off:F8)",
                   "system-reboot", true},
    ToolButtonInfo{"ToolBtnRead", "Download\\# for speed button", kCmdDownload, "", " (F9)",
                   "go-down", true},
    ToolButtonInfo{"ToolBtnWatch", "", kCmdWatchMode, "", "", "view-refresh", true},
    ToolButtonInfo{"toolBtnChecksumBuffer", "", kCmdChecksum, "", "", "checksum", true},
    ToolButtonInfo{"toolBtnRandomBuffer", "", kCmdRandomFill, "", " (Ctrl+Shift+F2)", "random",
                   true},
    ToolButtonInfo{"ToolBtnEraseBuffer", "", kCmdEraseBuffer, "", " (Ctrl+F2)", "edit-clear", true},
    ToolButtonInfo{"toolBtnDevOpt", "", kCmdLogicalConfigButton,
                   "Set device operation options for current device", " (F5)", "preferences-system",
                   true},
    ToolButtonInfo{"toolbtnHelp", "", kCmdHelpContents, "Help menu", " (F1)", "help-contents",
                   false},
    ToolButtonInfo{"ToolBtnBlank", "Blank\\# for speed button", 0, "Device blank check", " (F6)",
                   "", false},
    ToolButtonInfo{"ToolBtnVerify", "Verify\\# for speed button", 0,
                   "Verifying data from device with buffer", " (F8)", "", false},
    ToolButtonInfo{"ToolBtnErase", "Erase\\# for speed button", 0, "Erase selected device",
                   " (F10)", "", false},
    ToolButtonInfo{"ToolBtnSplitNone", "", 0, "Split: None", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplitEven", "", 0, "Split: Even", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplitOdd", "", 0, "Split: Odd", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplit14", "", 0, "Split: 1./4", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplit24", "", 0, "Split: 2./4", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplit34", "", 0, "Split: 3./4", "", "", false, T::Additional},
    ToolButtonInfo{"ToolBtnSplit44", "", 0, "Split: 4./4", "", "", false, T::Additional},
};

}  // namespace

// The span views the static array itself, with no copy, and stays valid for the program's life.
std::span<const CommandInfo> CommandTable() {
  return kCommands;
}

// Linear search from the first row; nullptr for an id no row carries. The returned pointer points
// into the static table.
const CommandInfo* FindCommand(int id) {
  auto it = std::find_if(kCommands.begin(), kCommands.end(),
                         [id](const CommandInfo& c) { return c.id == id; });
  return it == kCommands.end() ? nullptr : &*it;
}

// Like CommandTable, a view of the static array that is never copied.
std::span<const ToolButtonInfo> ToolButtonTable() {
  return kToolButtons;
}

// Names are compared exactly, case included, so "toolbtnFileHistory" does not match
// "ToolBtnFileHistory".
const ToolButtonInfo* FindToolButton(std::string_view name) {
  auto it = std::find_if(kToolButtons.begin(), kToolButtons.end(),
                         [name](const ToolButtonInfo& b) { return b.name == name; });
  return it == kToolButtons.end() ? nullptr : &*it;
}

// Example: ToolBtnLoad has no hint of its own, so kLoadHint from the Load row is translated and "
// (F3)" appended. The reset button has its own hint, which is translated and gets "
// (On:F7/Off:F8)".
std::string ToolButtonHint(const ToolButtonInfo& button, const TextService& texts) {
  std::string_view hint = button.hint;
  if (hint.empty())
    if (const CommandInfo* c = FindCommand(button.id)) hint = c->hint;
  // When neither the button nor its command row gives a hint, the result is empty and any suffix
  // is dropped too, so no bare shortcut text is shown.
  if (hint.empty()) return {};
  // Only the hint passes through the text service; the suffix is appended as written in the table.
  return texts.Translate(hint) + std::string(button.suffix);
}

}  // namespace ks
