/*
 * Holds the fixed table of commands the companion may write into the command channel, each with
 * its action and help texts, and looks a received text up in it. CompanionCommands exposes the
 * table in order for help listings. FindCompanionCommand scans it from the front, matching prefix
 * entries with starts_with and the rest exactly.
 */
#include "ipc/companion_commands.hpp"

#include <array>

namespace ks {
namespace {

using A = CompanionAction;

// Order matters, because the lookup returns the first match: a prefix entry placed before another
// entry whose text starts with it would hide that entry. "SetSize" and "LoadFile" are the only
// prefix entries. The four SET_CE/SET_OE texts share the Levels action and differ only in text.
// The three rescan entries list no replies.
constexpr std::array kCommands{
    CompanionCommand{"ResetOn", false, A::ResetOn, "ResetOn_Ok",
                     "switch the active simulator's target into reset"},
    CompanionCommand{"ResetOff", false, A::ResetOff, "ResetOff_Ok", "release the reset"},
    CompanionCommand{"Download", false, A::Download,
                     "Download_start, [Download_error:WHY,] Download_end",
                     "download the active logical simulator"},
    CompanionCommand{
        "SetSize", true, A::SetSize, "Size is NAME or Size - ERROR",
        "SetSize16, SetSize32 ... SetSize040, SetSize100: choose the EPROM by its size"},
    CompanionCommand{"CloseProgram", false, A::Close, "Closing SIM programm ...",
                     "close the program without saving"},
    CompanionCommand{"LoadFile", true, A::LoadFile, "LF_start, [LF_error:WHY,] LF_end",
                     "LoadFilePATH: load PATH into the active simulator's buffer"},
    CompanionCommand{"Verify communication", false, A::VerifyCommunication, "KESTRO present",
                     "ask whether the program answers"},
    CompanionCommand{"Verify serial or paralel", false, A::VerifyLine,
                     "SIM is paralel or SIM is serial", "ask which line the first unit is on"},
    CompanionCommand{"ReScanTVALPT", false, A::RescanA, "",
                     "scan again for first-generation units on parallel ports"},
    CompanionCommand{"ReScanTVBLPT", false, A::RescanBLpt, "",
                     "scan again for second-generation units on parallel ports"},
    CompanionCommand{"ReScanTVBCOM", false, A::RescanBCom, "",
                     "scan again for second-generation units on serial ports"},
    CompanionCommand{"SET_CE_L", false, A::Levels, "[Download_error:WHY,] SET_CE_L_Ok",
                     "chip enable active low (sent to the unit at once)"},
    CompanionCommand{"SET_CE_H", false, A::Levels, "[Download_error:WHY,] SET_CE_H_Ok",
                     "chip enable active high"},
    CompanionCommand{"SET_OE_L", false, A::Levels, "[Download_error:WHY,] SET_OE_L_Ok",
                     "output enable active low"},
    CompanionCommand{"SET_OE_H", false, A::Levels, "[Download_error:WHY,] SET_OE_H_Ok",
                     "output enable active high"},
};

}  // namespace

std::span<const CompanionCommand> CompanionCommands() {
  return kCommands;
}

// A linear search over fifteen entries. "LoadFile/tmp/a.hex" matches the LoadFile prefix entry,
// "SetSize32" matches SetSize, but "ResetOn " with a trailing blank matches nothing, so callers
// trim first.
const CompanionCommand* FindCompanionCommand(std::string_view text) {
  for (const CompanionCommand& c : kCommands)
    if (c.prefix ? text.starts_with(c.text) : text == c.text) return &c;
  // Unknown text gives nullptr, which callers treat as a command to ignore.
  return nullptr;
}

}  // namespace ks
