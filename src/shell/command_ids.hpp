#pragma once

namespace ks {

// Command ids: the tag of a menu item or tool button, and its help context.
inline constexpr int kCmdLoad = 3;
inline constexpr int kCmdSave = 4;
inline constexpr int kCmdResetOff = 17;
inline constexpr int kCmdDownload = 18;
inline constexpr int kCmdExitWithoutSave = 38;
inline constexpr int kCmdResetOn = 422;
// Simulator setup: the physical and the logical configuration dialogs, and
// making logical simulator 1..4 active.
inline constexpr int kCmdPhysicalSetup = 270;
inline constexpr int kCmdLogicalSetup = 271;
inline constexpr int kCmdLogicalSetupToolButton = 305;
inline constexpr int kCmdLogicalSim1 = 16;
inline constexpr int kCmdLogicalSim2 = 158;
inline constexpr int kCmdLogicalSim3 = 282;
inline constexpr int kCmdLogicalSim4 = 322;
// Buffer tools.
inline constexpr int kCmdFillBlock = 61;
inline constexpr int kCmdCopyBlock = 62;
inline constexpr int kCmdMoveBlock = 63;
inline constexpr int kCmdEraseBuffer = 64;
inline constexpr int kCmdChecksum = 65;
inline constexpr int kCmdRandomFill = 78;
inline constexpr int kCmdSwapBlock = 300;
inline constexpr int kCmdReloadRecentFirst = 16001;  // .. 16008: reload recent file 1..8
inline constexpr int kCmdReloadRecentLast = 16008;

}  // namespace ks
