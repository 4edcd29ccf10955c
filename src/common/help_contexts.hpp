#pragma once

#include <array>

namespace ks {

// Help contexts of the windows that are no command of the menus. The
// commands' contexts are their ids (shell/command_table.hpp).
inline constexpr int kHelpEditor = 32;         // the buffer editor
inline constexpr int kHelpSearchWindow = 342;  // "Searching in progress..."
inline constexpr int kHelpPrint = 431;         // the print dialog
inline constexpr int kHelpReplace = 432;       // "Replace text"
inline constexpr int kHelpFind = 433;          // "Find text"
// The dialogs of the block operations, the checksum dialog and the logical
// configuration: the help of the command that opened them.
inline constexpr int kHelpOnLastCommand = 99999;

// Every window context that has its own section in the help.
inline constexpr std::array<int, 5> kWindowHelpContexts = {kHelpEditor, kHelpSearchWindow,
                                                           kHelpPrint, kHelpReplace, kHelpFind};

}  // namespace ks
