/*
 * Reads the shared [COMMON] block at the top of a configuration file into ProgramOptions.
 * ReadCommonBlock reads up to 4 MiB, checks the header on the first line, skips to the [COMMON]
 * line, and then handles each entry up to [SPEC] or the end. Each entry is split into key and
 * value, and the upper-cased key is looked up in the kCommonRows table. The matching row parses
 * the value with ApplyBool, ApplyDigit, ApplyMask or ParseConfigInt. A value that does not parse,
 * and a key not in the table, leave the option as it was.
 */
#include "settings/common_block.hpp"

#include <string_view>
#include <vector>

#include "settings/config_text.hpp"

namespace ks {
namespace {

// The block sits at the top of the file; more than this is not looked at.
constexpr std::size_t kCommonReadLimit = 4u << 20;
// Lines are cut to these lengths before they are compared. No known key is longer than 21
// characters, so a key that is still over 25 after the cut matches nothing.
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
  // An empty value keeps the earlier mask; a longer one is cut to kMaskMax.
  if (!value.empty()) mask = std::string(value.substr(0, kMaskMax));
}

// One key of the block and the option it sets.
struct CommonRow {
  const char* key;
  void (*apply)(std::string_view value, ProgramOptions& o);
};

// Each macro makes a row whose captureless lambda turns into the plain function pointer; `field`
// is pasted after `o.` as a member path such as Common.MonitorType.
#define KS_BOOL(key, field)                                                   \
  CommonRow {                                                                 \
    key, [](std::string_view v, ProgramOptions& o) { ApplyBool(v, o.field); } \
  }
#define KS_DIGIT(key, hi, field)                                                   \
  CommonRow {                                                                      \
    key, [](std::string_view v, ProgramOptions& o) { ApplyDigit(v, hi, o.field); } \
  }
#define KS_MASK(key, field)                                                         \
  CommonRow {                                                                       \
    key, [](std::string_view v, ProgramOptions& o) { ApplyMask(v, o.Masks.field); } \
  }

// Keys are compared exactly, so each entry in this table must be spelled in upper case to match
// the upper-cased key from the file.
const CommonRow kCommonRows[] = {
    {"BUFFERNAME",
     [](std::string_view v, ProgramOptions& o) {
       if (!v.empty()) o.Common.BufferName = std::string(v.substr(0, kEntryLineMax));
     }},
    KS_DIGIT("MONITORTYPE", 2, Common.MonitorType),
    KS_DIGIT("SOUNDTYPE", 2, Common.SoundType),
    KS_BOOL("LOADFILEFORMATCONFIRM", Load.ManualFormatSelect),
    KS_BOOL("INTELHEXINTERACT", Load.IntelHexInteractive),
    KS_BOOL("CLEANBUFFER", Load.EraseBeforeLoad),
    {"CLEANVALUE",
     [](std::string_view v, ProgramOptions& o) {
       std::int32_t number = 0;
       // Only the low byte is kept: "$1FF" gives 0xFF, and "-1" gives -1 & 0xFF = 255.
       if (ParseConfigInt(v, number)) o.Load.EraseValue = static_cast<std::uint8_t>(number & 0xFF);
     }},
    KS_BOOL("DISPLAYERRORS", Common.DisplayErrors),
    KS_DIGIT("HELPTYPE", 4, Common.HelpType),
    KS_MASK("GENERALLOADMASK", GeneralLoad),
    KS_MASK("BINSAVEMASK", Save[0]),
    KS_MASK("HEXSAVEMASK", Save[1]),
    KS_MASK("TEKSAVEMASK", Save[2]),
    KS_MASK("MOTSAVEMASK", Save[3]),
    KS_MASK("MOXSAVEMASK", Save[4]),
    KS_MASK("MOSSAVEMASK", Save[5]),
    KS_MASK("ASCIISPACEMASK", Save[6]),
    KS_MASK("SECLOADMASK", SecLoad),
    KS_MASK("SECSAVEMASK", SecSave),
    KS_MASK("JEDLOADMASK", JedLoad),
    KS_MASK("JEDSAVEMASK", JedSave),
    KS_MASK("POFLOADMASK", PofLoad),
    KS_MASK("POFSAVEMASK", PofSave),
    KS_BOOL("MODIFYHEXOFFSET", Load.NegativeOffsetOn),
    {"OFFSETVALUE",
     [](std::string_view v, ProgramOptions& o) {
       std::int32_t number = 0;
       if (ParseConfigInt(v, number)) o.Load.NegativeOffset = number;
     }},
};

#undef KS_BOOL
#undef KS_DIGIT
#undef KS_MASK

// Keys the program does not know are left alone.
void ApplyEntry(std::string_view key, std::string_view value, ProgramOptions& o) {
  // A linear search; the first row whose key is equal applies its value.
  for (const CommonRow& r : kCommonRows)
    if (key == r.key) return r.apply(value, o);
}

// Words of an entry line: runs of characters other than "=" and blanks.
void SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  // Only the first two words are kept, and a blank is any byte up to space. "  KEY = a b" gives
  // key "KEY" and value "a". "KEY=" gives an empty value, which most rows ignore.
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
  // Every failure returns 1: a failed read, an empty file, a wrong header line, or no [COMMON]
  // line.
  if (io.ReadPrefix(file, kCommonReadLimit, text) != ReadStatus::kRead) return 1;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) return 1;
  if (!EqualNoCase(TrimBlanks(lines[0].substr(0, kHeaderLineMax)), kCommonHeader)) return 1;

  std::size_t i = 1;
  while (i < lines.size() && UpperAscii(lines[i]) != "[COMMON]") ++i;
  if (i >= lines.size()) return 1;  // the file ended before the block

  for (++i; i < lines.size(); ++i) {
    // The line is cut to 80 characters before trimming, so a long value is cut short.
    const std::string_view line = TrimBlanks(lines[i].substr(0, kEntryLineMax));
    // Only [SPEC] ends the block. Another header reaches SplitEntry as a key like "[OTHER]" and
    // matches no row.
    if (UpperAscii(line) == "[SPEC]") break;
    if (line.empty() || line.front() == ';') continue;
    std::string_view key, value;
    SplitEntry(line, key, value);
    ApplyEntry(UpperAscii(key.substr(0, kKeyMax)), value, o);
  }
  // Returns 0 even when no entry matched any row.
  return 0;
}

}  // namespace ks
