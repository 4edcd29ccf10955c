#pragma once

#include <cstdint>

namespace ks {

// What the buffer editor's function keys and buttons do.
enum class EditorAction : std::uint8_t {
  None,
  Close,
  Help,
  Fill,
  Erase,
  RandomFill,
  Copy,
  Move,
  Swap,
  Print,
  Find,
  Replace,
  GoTo,
  ToggleEdit,
  SwitchPresentation,
  Checksum,
};

// Modifier keys held with a key; Shift, Ctrl and Alt are told apart.
enum EditorModifier : unsigned { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// The action of Escape (fkey 0) or F1..F12 (fkey 1..12) with `mods`;
// None for any other combination (Alt+F4 in particular stays the window
// manager's).
EditorAction ActionForKey(int fkey, unsigned mods);

// Whether an action's button is enabled: the block operations, search,
// replace and checksum only while the grid shows the buffer in its own
// organisation (`same_as_currview`).
bool ActionEnabled(EditorAction action, bool same_as_currview);

}  // namespace ks
