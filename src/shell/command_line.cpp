/*
 * Reads the program's arguments into an upper-cased, length-capped table and turns them into
 * startup switches and a few single-purpose flags. FillTable fills ParamTable and raw_ from args_
 * and sets SavedParamCount. ParseCommandLine and ReadAutoSwitches fill the table first while that
 * count is still 0, and HelpFileVariant reads args_ directly in that case. ParseCommandLine makes
 * three passes and stores the result in Switches only at the end. The free functions,
 * FindIgnoreLanguageCrc and HasSetupSwitches read the full raw arguments instead.
 */
#include "shell/command_line.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "common/strings.hpp"
#include "hw/lpt_ports.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps at the text's end, so text shorter than the prefix simply fails to match.
  return text.substr(0, prefix.size()) == prefix;
}

// "ON" -> 1, "OFF" -> 2, "DC" -> 3; anything else leaves `field`.
void ReadResetChoice(std::string_view rest, std::int32_t& field) {
  // Matches are exact, so "ONX" or "on" leave the field as it was.
  if (rest == "ON")
    field = 1;
  else if (rest == "OFF")
    field = 2;
  else if (rest == "DC")
    field = 3;
}

// Hexadecimal window value; invalid text gives 0, which is not applied.
std::int32_t WindowValue(std::string_view rest) {
  std::int32_t v = 0;
  return ParseSwitchHex(rest, v) ? v : 0;
}

}  // namespace

void CommandLine::FillTable() {
  // Arguments beyond kMaxParams are dropped, and an empty argument list leaves the count at 0, so
  // the next caller fills the table again.
  const int count = static_cast<int>(std::min<std::size_t>(args_.size(), kMaxParams));
  SavedParamCount = count;
  for (int i = 0; i < kMaxParams; ++i) {
    auto& entry = ParamTable[static_cast<std::size_t>(i)];
    auto& raw = raw_[static_cast<std::size_t>(i)];
    if (i < count) {
      raw = args_[static_cast<std::size_t>(i)];
      // The table entry is upper-cased and cut to kParamMax characters, while raw_ keeps the
      // argument whole.
      entry = UpperAscii(std::string_view(raw).substr(0, kParamMax));
    } else {
      // Unused slots are cleared so entries from an earlier fill cannot survive.
      raw.clear();
      entry.clear();
    }
  }
}

void CommandLine::ParseCommandLine() {
  StartupSwitches s;
  s.SpecialAddress = configured_special_;
  if (SavedParamCount == 0) FillTable();
  const int n = SavedParamCount;
  auto param = [this](int i) -> std::string_view {
    return ParamTable[static_cast<std::size_t>(i)];
  };

  // Pass 1: the serial ports.
  for (int i = 0; i < n && s.ComPorts.size() < StartupSwitches::kMaxPorts; ++i)
    if (StartsWith(param(i), "/COM")) s.ComPorts.emplace_back(param(i).substr(1));

  // Pass 2: the parallel ports and their options; it ends with the 15th port.
  for (int i = 0; i < n; ++i) {
    const std::string_view p = param(i);
    if (StartsWith(p, "/LPT")) {
      s.LptPorts.emplace_back(p.substr(1));
      // Breaking here means any /-LPT or /SPEC_ placed after this port is never read.
      if (s.LptPorts.size() == StartupSwitches::kMaxPorts) break;
    } else if (StartsWith(p, "/-LPT")) {
      std::int32_t v;
      if (ParseSwitchDecimal(p.substr(5), v)) s.ExcludedLpt = v;  // else: no exclusion
    } else if (StartsWith(p, "/SPEC_")) {
      s.SpecialGiven = true;
      if (!ParseSwitchHex(p.substr(6), s.SpecialAddress)) {
        // A bad address clears the configured one as well, instead of restoring it.
        s.SpecialAddress = 0;
        s.SpecialGiven = false;
      }
    }
  }
  // Counts only the ports kept, not every port switch given.
  s.PortSwitchCount = static_cast<int>(s.ComPorts.size() + s.LptPorts.size());

  // Pass 3: everything else.
  for (int i = 0; i < n; ++i) {
    const std::string_view p = param(i);
    // These are separate ifs, so every matching switch is applied and a later one of the same kind
    // overwrites an earlier one.
    if (StartsWith(p, "/TVALPT")) s.ScanTvaLpt = true;
    if (StartsWith(p, "/TVBLPT")) s.ScanTvbLpt = true;
    if (StartsWith(p, "/TVBCOM")) s.ScanTvbCom = true;
    if (StartsWith(p, "/SIZE")) s.SizeIndex = EpromPositionByName(p.substr(5));
    if (StartsWith(p, "/RESBEF")) ReadResetChoice(p.substr(7), s.ResetBefore);
    if (StartsWith(p, "/RESAFT")) ReadResetChoice(p.substr(7), s.ResetAfter);
    if (StartsWith(p, "/RESETON")) s.ResetState = 1;
    if (StartsWith(p, "/RESETOFF")) s.ResetState = 0;
    if (StartsWith(p, "/DOWNLOAD")) s.Download = true;
    if (StartsWith(p, "/NOCLOSE")) s.NoClose = true;
    if (StartsWith(p, "/MINIMIZE")) s.Minimize = true;
    // The name comes from Raw(i), not the table, so it is not limited to kParamMax characters.
    if (StartsWith(p, "/FILE")) s.FileName = Raw(i).substr(5, StartupSwitches::kMaxFileName);
    if (StartsWith(p, "/DEVSTART")) s.DevStart = WindowValue(p.substr(9));
    if (StartsWith(p, "/DEVEND")) s.DevEnd = WindowValue(p.substr(7));
    if (StartsWith(p, "/BUFFSTART")) s.BufStart = WindowValue(p.substr(10));
    if (StartsWith(p, "/ZELKOR")) s.CompanionTag = std::string(p.substr(1));
    if (StartsWith(p, "/DISABLE_LPT_DETECT")) {
      s.NoLptDetect = true;
      // The ports object, when set, hears of it at once as well as through Switches.
      if (ports_ != nullptr) ports_->SetDisableLptDetect(true);
    }
  }
  // Giving none of the three scan switches turns all three on, and giving any of them limits
  // scanning to those named.
  if (!s.ScanTvaLpt && !s.ScanTvbLpt && !s.ScanTvbCom)
    s.ScanTvaLpt = s.ScanTvbLpt = s.ScanTvbCom = true;
  Switches = std::move(s);
}

bool HasIgnoreLanguageCrc(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (StartsWith(UpperAscii(a), "/IGNORELNGCRC")) return true;
  return false;
}

bool CommandLine::FindIgnoreLanguageCrc() {
  // The mode is only ever set here, never cleared, so a true from an earlier call stays.
  if (HasIgnoreLanguageCrc(args_)) LanguageTestMode = true;
  return LanguageTestMode;
}

void CommandLine::ReadAutoSwitches() {
  if (SavedParamCount == 0) FillTable();
  for (int i = 0; i < SavedParamCount && ExtraLptAddresses.size() < kMaxExtraLpt; ++i) {
    const std::string_view p =
        std::string_view(ParamTable[static_cast<std::size_t>(i)]).substr(0, 10);
    if (!StartsWith(p, "/A")) continue;
    std::int32_t v;
    // Only the first 10 characters count, so "/A378" adds 0x378, while 0, values above 0xFFFF and
    // bad hex are skipped.
    if (ParseSwitchHex(p.substr(2), v) && v > 0 && v <= 0xFFFF)
      ExtraLptAddresses.push_back(static_cast<std::uint16_t>(v));
  }
}

HelpVariant CommandLine::HelpFileVariant(HelpVariant configured) const {
  const int n = SavedParamCount != 0
                    ? SavedParamCount
                    : static_cast<int>(std::min<std::size_t>(args_.size(), kMaxParams));
  for (int i = 0; i < n; ++i) {
    const std::string p = SavedParamCount != 0 ? ParamTable[static_cast<std::size_t>(i)]
                                               : UpperAscii(args_[static_cast<std::size_t>(i)]);
    if (!StartsWith(p, "/H")) continue;
    const std::string_view rest = std::string_view(p).substr(2);
    if (rest == "E") return HelpVariant::E;
    if (rest == "S") return HelpVariant::S;
    if (rest == "SK") return HelpVariant::SK;
    if (rest == "SL") return HelpVariant::SL;
    // "/HX" stops the search and keeps `configured`, even if a valid "/HE" follows.
    return configured;  // only the first "/H" counts
  }
  return configured;
}

bool WriteBeginRunRecord(const std::vector<std::string>& args, const std::string& program_path) {
  bool wanted = false;
  for (const std::string& a : args)
    if (StartsWith(UpperAscii(std::string_view(a).substr(0, 10)), "/B")) {
      wanted = true;
      break;
    }
  if (!wanted) return false;
  const std::filesystem::path program(program_path);
  const std::string path = (program.parent_path() / "BEGINRUN.REC").string();
  // Never through a link someone left in the program folder.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = " Record of reports, generated after start of programm " +
                           program.filename().string() + "\r\n\r\n";
  // A short write makes the result false even though the file was created.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool CommandLine::HasSetupSwitches() const {
  for (std::size_t i = 0; i < args_.size(); ++i) {
    const std::string upper = UpperAscii(args_[i]);
    // "nosplash" must match exactly in its case, while /ZELKOR matches in any case.
    if (upper.starts_with("/ZELKOR") || args_[i] == "nosplash") continue;
    // IGNORE_ZELKOR is skipped only as the first argument, so anywhere else it counts as a setup
    // switch.
    if (i == 0 && upper == "IGNORE_ZELKOR") continue;
    return true;
  }
  return false;
}

}  // namespace ks
