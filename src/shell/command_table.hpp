#pragma once

// The program's command vocabulary in one table: every command id with the
// caption, shortcut and hint of its menu item and the handler that runs it,
// and every tool button with its caption, hint and icon. The menu tree, the
// tool bars, the shortcuts, the status-bar hints and the help sections are
// all made from these rows (English texts; they pass through the text
// service where they are shown).

#include <span>
#include <string>
#include <string_view>

namespace ks {

class TextService;

// Who answers a command id.
enum class CommandHandler {
  None,        // a menu or submenu, or a hidden item without action
  Simulator,   // the simulator command handler (runs first)
  Shell,       // the shell command handler
  Controller,  // the main controller itself (the close commands)
};

struct CommandInfo {
  int id;
  std::string_view caption;   // menu caption with its "&" key; empty: no menu item
  std::string_view shortcut;  // "F3", "Ctrl+Shift+F2"; empty: none
  std::string_view hint;      // status-bar hint; empty: none
  CommandHandler handler;
  bool hidden = false;  // an item that exists but is never shown
};

std::span<const CommandInfo> CommandTable();
// The row of `id`, or nullptr.
const CommandInfo* FindCommand(int id);

enum class ToolBarKind { Main, Additional };

struct ToolButtonInfo {
  std::string_view name;     // object name of the button
  std::string_view caption;  // empty: the button shows its icon only
  int id;                    // command id; 0: none (the button only opens something or is unused)
  std::string_view hint;     // empty: the hint of the command's row
  std::string_view suffix;   // appended to the hint, e.g. " (F3)"
  std::string_view icon;     // icon name (freedesktop naming)
  bool visible;
  ToolBarKind bar = ToolBarKind::Main;
};

std::span<const ToolButtonInfo> ToolButtonTable();
const ToolButtonInfo* FindToolButton(std::string_view name);
// The hint of a tool button (its own or its command's), translated, with the
// shortcut suffix appended; empty when it has none.
std::string ToolButtonHint(const ToolButtonInfo& button, const TextService& texts);

inline constexpr std::string_view kNotAvailableText = "Not available in this version.";
inline constexpr std::string_view kRecentHint =
    "Reloads a recently loaded or saved project or file.";
inline constexpr std::string_view kToolbarToggleHint = "Show/hide specified toolbar";

}  // namespace ks
