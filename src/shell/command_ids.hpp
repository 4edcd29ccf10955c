#pragma once

namespace ks {

// Command ids: the tag of a menu item or tool button, and its help context.
inline constexpr int kCmdLoad = 3;
inline constexpr int kCmdSave = 4;
inline constexpr int kCmdResetOff = 17;
inline constexpr int kCmdDownload = 18;
inline constexpr int kCmdExitWithoutSave = 38;
inline constexpr int kCmdResetOn = 422;
inline constexpr int kCmdReloadRecentFirst = 16001;  // .. 16008: reload recent file 1..8
inline constexpr int kCmdReloadRecentLast = 16008;

}  // namespace ks
