/*
 * Maps function keys with their modifiers to editor actions and decides which action buttons are
 * enabled.
 */
#include "buffer/buffer_editor_keys.hpp"

namespace ks {

EditorAction ActionForKey(int fkey, unsigned mods) {
  // Modifiers are compared as a whole, so Ctrl+Shift+F2 and Ctrl+F2 are the only modified keys
  // with an action. Any other held modifier, alone or combined, yields None.
  if (mods == (kModCtrl | kModShift) && fkey == 2) return EditorAction::RandomFill;
  if (mods == kModCtrl && fkey == 2) return EditorAction::Erase;
  if (mods != kModNone) return EditorAction::None;
  switch (fkey) {
    case 0: return EditorAction::Close;
    case 1: return EditorAction::Help;
    case 2: return EditorAction::Fill;
    case 3: return EditorAction::Copy;
    case 4: return EditorAction::Move;
    case 5: return EditorAction::Swap;
    case 6: return EditorAction::Print;
    case 7: return EditorAction::Find;
    case 8: return EditorAction::Replace;
    case 9: return EditorAction::GoTo;
    case 10: return EditorAction::ToggleEdit;
    case 11: return EditorAction::SwitchPresentation;
    case 12: return EditorAction::Checksum;
    default: return EditorAction::None;
  }
}

bool ActionEnabled(EditorAction action, bool same_as_currview) {
  switch (action) {
    case EditorAction::Fill:
    case EditorAction::Copy:
    case EditorAction::Move:
    case EditorAction::Swap:
    case EditorAction::Find:
    case EditorAction::Replace:
    // Erase and RandomFill fall to the default with the other unlisted actions, so they stay
    // enabled whatever the presentation.
    case EditorAction::Checksum: return same_as_currview;
    case EditorAction::None: return false;
    default: return true;
  }
}

}  // namespace ks
