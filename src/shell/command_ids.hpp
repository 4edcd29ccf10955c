/*
 * Fixes the numeric ids of menu items and tool buttons, each also serving as its help context, and
 * maps logical simulator numbers 1 to 4 onto their "Log. sim#" command ids. The values follow no
 * single sequence, so each group is listed by its own number. The only logic is LogSimCommand, a
 * constant-time table lookup usable at compile time.
 */
#pragma once

namespace ks {

// Command ids: the tag of a menu item or tool button, and its help context.
inline constexpr int kCmdFileMenu = 1;
inline constexpr int kCmdBufferMenu = 2;
inline constexpr int kCmdLoad = 3;
inline constexpr int kCmdSave = 4;
// The four "Log. sim#" ids, 16, 158, 282 and 322, are scattered, which is why LogSimCommand looks
// them up in a table rather than adding an offset.
inline constexpr int kCmdLogSim1 = 16;
inline constexpr int kCmdResetOff = 17;
inline constexpr int kCmdDownload = 18;
inline constexpr int kCmdDeviceMenu = 21;
inline constexpr int kCmdOptionsMenu = 33;
inline constexpr int kCmdExitWithoutSave = 38;
inline constexpr int kCmdExitWithSave = 39;
inline constexpr int kCmdAbout = 40;
inline constexpr int kCmdSaveOptions = 41;
inline constexpr int kCmdGeneralOptions = 49;
inline constexpr int kCmdView = 50;  // the View submenu and the tool bar pop-up menu
inline constexpr int kCmdAdditionalToolbar = 52;
inline constexpr int kCmdMainToolbar = 53;
inline constexpr int kCmdEditBuffer = 60;
inline constexpr int kCmdFillBlock = 61;
inline constexpr int kCmdCopyBlock = 62;
inline constexpr int kCmdMoveBlock = 63;
inline constexpr int kCmdEraseBuffer = 64;
inline constexpr int kCmdChecksum = 65;
inline constexpr int kCmdNotAvailable77 = 77;
inline constexpr int kCmdRandomFill = 78;
inline constexpr int kCmdLogSim2 = 158;
inline constexpr int kCmdPhysicalSettings = 270;
inline constexpr int kCmdLogicalConfig = 271;
inline constexpr int kCmdNotAvailable280 = 280;
inline constexpr int kCmdLogSim3 = 282;
inline constexpr int kCmdSwapBlock = 300;
inline constexpr int kCmdNotAvailable301 = 301;
inline constexpr int kCmdLogicalConfigButton = 305;
inline constexpr int kCmdLogSim4 = 322;
inline constexpr int kCmdInternalInfo = 337;
inline constexpr int kCmdLogFile = 359;
inline constexpr int kCmdNotAvailable395 = 395;
inline constexpr int kCmdServiceMode = 407;
inline constexpr int kCmdResetOn = 422;
inline constexpr int kCmdFullDownload = 428;  // every block, whatever the units hold
inline constexpr int kCmdWatchMode = 430;
// The help and reload groups start at round bases, and their items follow as base plus 1, 2 and so
// on.
inline constexpr int kCmdHelpMenu = 10000;
inline constexpr int kCmdHelpContents = 10001;
inline constexpr int kCmdHelpSearch = 10002;
inline constexpr int kCmdReloadMenu = 16000;
inline constexpr int kCmdReloadRecentFirst = 16001;  // .. 16008: reload recent file 1..8
inline constexpr int kCmdReloadRecentLast = 16008;
// This id is far above the rest, so a lookup cannot assume ids stay below 16009.
inline constexpr int kCmdEpromPinout = 100009;

// The "Log. sim#" command of logical simulator 1..4; 0 for another number.
constexpr int LogSimCommand(int lsim) {
  // The order must follow the simulator numbers, because index lsim - 1 picks the entry.
  constexpr int ids[] = {kCmdLogSim1, kCmdLogSim2, kCmdLogSim3, kCmdLogSim4};
  // LogSimCommand(3) returns 282, while 0 or 5 fall outside the range and return 0.
  return lsim >= 1 && lsim <= 4 ? ids[lsim - 1] : 0;
}

}  // namespace ks
