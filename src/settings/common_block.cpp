#include "settings/common_block.hpp"

#include <string_view>
#include <vector>

#include "settings/config_text.hpp"

namespace ks {
namespace {

// The block sits at the top of the file; more than this is not looked at.
constexpr std::size_t kCommonReadLimit = 4u << 20;
constexpr std::size_t kHeaderLineMax = 50;
constexpr std::size_t kEntryLineMax = 80;
constexpr std::size_t kKeyMax = 25;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line; NextLine(text, line);) lines.push_back(line);
  return lines;
}

// "TRUE"/"FALSE" in any case; anything else leaves `flag` alone.
void ApplyBool(std::string_view value, bool& flag) {
  const std::string v = UpperAscii(value);
  if (v == "TRUE")
    flag = true;
  else if (v == "FALSE")
    flag = false;
}

// A single digit within [0, hi]; anything else leaves `field` alone.
void ApplyDigit(std::string_view value, int hi, int& field) {
  if (value.size() == 1 && value[0] >= '0' && value[0] <= '0' + hi) field = value[0] - '0';
}

void ApplyMask(std::string_view value, std::string& mask) {
  if (!value.empty()) mask = std::string(value.substr(0, kMaskMax));
}

void ApplyEntry(std::string_view key, std::string_view value, ProgramOptions& o) {
  std::int32_t number = 0;
  if (key == "BUFFERNAME") {
    if (!value.empty()) o.Common.BufferName = std::string(value.substr(0, kEntryLineMax));
  } else if (key == "MONITORTYPE") {
    ApplyDigit(value, 2, o.Common.MonitorType);
  } else if (key == "SOUNDTYPE") {
    ApplyDigit(value, 2, o.Common.SoundType);
  } else if (key == "LOADFILEFORMATCONFIRM") {
    ApplyBool(value, o.Load.ManualFormatSelect);
  } else if (key == "INTELHEXINTERACT") {
    ApplyBool(value, o.Load.IntelHexInteractive);
  } else if (key == "CLEANBUFFER") {
    ApplyBool(value, o.Load.EraseBeforeLoad);
  } else if (key == "CLEANVALUE") {
    if (ParseConfigInt(value, number)) o.Load.EraseValue = static_cast<std::uint8_t>(number & 0xFF);
  } else if (key == "DISPLAYERRORS") {
    ApplyBool(value, o.Common.DisplayErrors);
  } else if (key == "HELPTYPE") {
    ApplyDigit(value, 4, o.Common.HelpType);
  } else if (key == "GENERALLOADMASK") {
    ApplyMask(value, o.Masks.GeneralLoad);
  } else if (key == "BINSAVEMASK") {
    ApplyMask(value, o.Masks.Save[0]);
  } else if (key == "HEXSAVEMASK") {
    ApplyMask(value, o.Masks.Save[1]);
  } else if (key == "TEKSAVEMASK") {
    ApplyMask(value, o.Masks.Save[2]);
  } else if (key == "MOTSAVEMASK") {
    ApplyMask(value, o.Masks.Save[3]);
  } else if (key == "MOXSAVEMASK") {
    ApplyMask(value, o.Masks.Save[4]);
  } else if (key == "MOSSAVEMASK") {
    ApplyMask(value, o.Masks.Save[5]);
  } else if (key == "ASCIISPACEMASK") {
    ApplyMask(value, o.Masks.Save[6]);
  } else if (key == "SECLOADMASK") {
    ApplyMask(value, o.Masks.SecLoad);
  } else if (key == "SECSAVEMASK") {
    ApplyMask(value, o.Masks.SecSave);
  } else if (key == "JEDLOADMASK") {
    ApplyMask(value, o.Masks.JedLoad);
  } else if (key == "JEDSAVEMASK") {
    ApplyMask(value, o.Masks.JedSave);
  } else if (key == "POFLOADMASK") {
    ApplyMask(value, o.Masks.PofLoad);
  } else if (key == "POFSAVEMASK") {
    ApplyMask(value, o.Masks.PofSave);
  } else if (key == "MODIFYHEXOFFSET") {
    ApplyBool(value, o.Load.NegativeOffsetOn);
  } else if (key == "OFFSETVALUE") {
    if (ParseConfigInt(value, number)) o.Load.NegativeOffset = number;
  }
}

// Words of an entry line: runs of characters other than "=" and blanks.
void SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view words[2];
  int found = 0;
  std::size_t pos = 0;
  auto is_sep = [](char c) { return c == '=' || static_cast<unsigned char>(c) <= ' '; };
  while (pos < line.size() && found < 2) {
    while (pos < line.size() && is_sep(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !is_sep(line[pos])) ++pos;
    if (pos > start) words[found++] = line.substr(start, pos - start);
  }
  key = words[0];
  value = words[1];
}

}  // namespace

int ReadCommonBlock(ConfigFileIo& io, const std::string& file, ProgramOptions& o) {
  std::string text;
  if (io.ReadPrefix(file, kCommonReadLimit, text) != ReadStatus::kRead) return 1;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) return 1;
  if (!EqualNoCase(TrimBlanks(lines[0].substr(0, kHeaderLineMax)), kCommonHeader)) return 1;

  std::size_t i = 1;
  while (i < lines.size() && UpperAscii(lines[i]) != "[COMMON]") ++i;
  if (i >= lines.size()) return 1;  // the file ended before the block

  for (++i; i < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i].substr(0, kEntryLineMax));
    if (UpperAscii(line) == "[SPEC]") break;
    if (line.empty() || line.front() == ';') continue;
    std::string_view key, value;
    SplitEntry(line, key, value);
    ApplyEntry(UpperAscii(key.substr(0, kKeyMax)), value, o);
  }
  return 0;
}

}  // namespace ks
