#pragma once

#include <span>
#include <string_view>

namespace ks {

// What the program does for a command of the companion program.
enum class CompanionAction {
  ResetOn,
  ResetOff,
  Download,
  SetSize,
  Close,
  LoadFile,
  VerifyCommunication,
  VerifyLine,
  RescanA,
  RescanBLpt,
  RescanBCom,
  Levels,  // SET_CE_… / SET_OE_…
};

// One command of the command channel: its text as the companion writes it,
// whether an argument follows the text, what the program does and what it
// answers (for help texts).
struct CompanionCommand {
  std::string_view text;
  bool prefix = false;
  CompanionAction action = CompanionAction::Download;
  std::string_view replies;
  std::string_view meaning;
};

// Every command the program understands, in the order help lists them.
std::span<const CompanionCommand> CompanionCommands();

// The command `text` (without its surrounding blanks) asks for; null for a
// text the program ignores.
const CompanionCommand* FindCompanionCommand(std::string_view text);

}  // namespace ks
