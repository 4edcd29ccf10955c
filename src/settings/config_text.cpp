/*
 * Works on configuration text in memory. The helpers read a value from a section, find where the
 * "_END_" line cuts the visible text, shorten a read to whole lines, and list the entries past a
 * given offset. They also build a rewritten file with one key set, and parse integers. Reading
 * matches a header only as an exact "[name]" with the same case. Writing matches the trimmed
 * header in any case. Both treat any line whose trimmed text starts with "[" as the end of a
 * section.
 */
#include "settings/config_text.hpp"

#include <algorithm>
#include <functional>
#include <set>

namespace ks {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEndMarkerLine = "_END_";

std::string_view CutLine(std::string_view line) {
  return line.substr(0, kConfigLineMax);
}

// A section header as reading knows it: a line of exactly "[" name "]".
bool SectionHeaderName(std::string_view line, std::string_view& name) {
  // "[]" is a header with an empty name. A line with anything after the closing bracket is not a
  // header.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  name = line.substr(1, line.size() - 2);
  return true;
}

// A line that ends a section's entries: its trimmed text starts with "[".
bool EndsConfigSection(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == '[';
}

}  // namespace

std::string FindConfigValue(std::string_view text, std::size_t file_start, std::string_view section,
                            std::string_view key) {
  if (file_start > text.size()) return {};
  std::string_view rest = text.substr(file_start);
  std::string_view line, name;
  bool found = false;
  while (!found && NextLine(rest, line)) found = SectionHeaderName(line, name) && name == section;
  if (!found) return {};
  const std::string_view want_key = TrimBlanks(key);
  while (NextLine(rest, line)) {
    const std::string_view t = TrimBlanks(line);
    if (EndsConfigSection(t)) break;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    // The first matching key in the block wins; later copies of it are never read.
    if (EqualNoCase(TrimBlanks(t.substr(0, eq)), want_key))
      return std::string(TrimBlanks(t.substr(eq + 1)).substr(0, kConfigLineMax));
  }
  return {};
}

std::size_t VisibleConfigEnd(std::string_view file) {
  std::string_view rest = file, line;
  // `at` is the offset where the current line starts. The result keeps everything before an exact
  // "_END_" line, and an indented "_END_" does not count.
  for (std::size_t at = 0; NextLine(rest, line); at = file.size() - rest.size())
    if (line == kEndMarkerLine) return at;
  return file.size();
}

std::size_t ReadableConfigLength(std::string_view file, std::size_t room) {
  if (file.size() <= room) return file.size();
  // If the byte at `room` is a line feed, the line ending there is whole. Otherwise the read stops
  // after the last line feed before `room`. For example, room 10 over "ab\ncdefghijkl\n" gives 3,
  // and a first line longer than `room` gives 0.
  if (file[room] == '\n') return room;
  const std::size_t lf = file.substr(0, room).rfind('\n');
  return lf == std::string_view::npos ? 0 : lf + 1;
}

std::vector<std::string> ConfigEntriesFrom(std::string_view file, std::size_t from) {
  std::vector<std::string> entries;
  const std::string_view visible = file.substr(0, VisibleConfigEnd(file));
  std::set<std::string, std::less<>> sections;  // headers met so far
  std::set<std::string> keys;                   // upper-cased keys of the current block
  std::string section;
  bool in_block = false;  // inside the first block of a section
  std::string_view rest = visible, line;
  for (std::size_t at = 0; NextLine(rest, line); at = visible.size() - rest.size()) {
    const std::string_view t = TrimBlanks(line);
    if (EndsConfigSection(t)) {
      std::string_view name;
      // A repeated header, or a "[" line that is no header, ends the block. This mirrors
      // FindConfigValue, which reads only the first block of each section.
      in_block = SectionHeaderName(line, name) && sections.emplace(name).second;
      if (in_block) {
        section.assign(name);
        keys.clear();
      }
      continue;
    }
    const std::size_t eq = t.find('=');
    if (!in_block || eq == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(t.substr(0, eq));
    // Repeated keys are skipped in any case, since only the first one is ever read.
    if (key.empty() || !keys.insert(UpperAscii(key)).second) continue;
    // `from` is a byte offset, so only entries whose lines start at or past it are listed.
    if (at >= from) entries.push_back("[" + section + "] " + std::string(key));
  }
  return entries;
}

std::string CleanConfigValue(std::string_view value) {
  std::string out(value.substr(0, kConfigLineMax));
  // CR, LF and NUL become spaces, so a value can never split its line.
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return out;
}

bool ValidConfigName(std::string_view name, bool section) {
  const std::string_view t = TrimBlanks(name);
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  // A section name must fit on one line together with its brackets. A key must not be empty, start
  // with "[" or contain "=", so that reading would find it again as a key.
  if (section) return t.size() + 2 <= kConfigLineMax;
  return !t.empty() && t.size() < kConfigLineMax && t.front() != '[' &&
         t.find('=') == std::string_view::npos;
}

std::optional<std::string> ApplyConfigWrite(std::string_view file, std::string_view section,
                                            std::string_view key, std::string_view value) {
  if (!ValidConfigName(section, true) || !ValidConfigName(key, false)) return std::nullopt;
  const std::string_view clean_section = TrimBlanks(section);
  const std::string want = "[" + UpperAscii(clean_section) + "]";
  const std::string_view want_key = TrimBlanks(key);
  std::string entry(want_key);
  entry.append("=").append(CleanConfigValue(value));
  entry.resize(std::min(entry.size(), kConfigLineMax));

  std::string out;
  out.reserve(file.size() + entry.size() + clean_section.size() + 8);
  // Every line written back ends in CR LF, so a file that used LF alone comes out with CR LF.
  auto emit = [&out](std::string_view line) { out.append(CutLine(line)).append(kCrLf); };

  // The first "_END_" line ends what the reader sees: a new key or section
  // goes in front of it, or the reader would never find it.
  std::size_t end_marker_at = std::string::npos;
  enum { kBefore, kInside, kDone } state = kBefore;
  // Lines end at LF or CR LF; a CR at the very end without its LF is part of
  // the last line, which is written back as it was.
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? file.size() : end + 1;
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    if (end < file.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    const std::string_view cut = CutLine(line);
    // Only the first "_END_" line is recorded, since that is the one that ends what readers see.
    const bool end_marker = end_marker_at == std::string::npos && cut == kEndMarkerLine;
    if (end_marker) end_marker_at = out.size();
    if (state == kBefore) {
      emit(cut);
      if (UpperAscii(TrimBlanks(cut)) == want) state = kInside;
      continue;
    }
    if (state == kInside) {
      const std::string_view t = TrimBlanks(cut);
      // If the key is missing from the section, the entry goes just before the next header or
      // "_END_" line, and that line is then copied as it was.
      if (end_marker || (!t.empty() && t.front() == '[')) {
        emit(entry);
        state = kDone;
      } else {
        const std::size_t eq = cut.find('=');
        // The first matching key is replaced; later copies in the same section stay, unseen by
        // readers.
        if (eq != std::string_view::npos && EqualNoCase(TrimBlanks(cut.substr(0, eq)), want_key)) {
          emit(entry);
          state = kDone;
          continue;
        }
      }
    }
    emit(cut);
  }
  if (state == kInside) emit(entry);
  // A missing section is added at the end, or in front of the first "_END_" line and everything
  // after it. For example, "a\r\n_END_\r\nx\r\n" becomes "a\r\n[S]\r\nk=v\r\n_END_\r\nx\r\n".
  if (state == kBefore) {
    const std::string tail =
        end_marker_at == std::string::npos ? std::string() : out.substr(end_marker_at);
    out.resize(out.size() - tail.size());
    emit("[" + std::string(clean_section) + "]");
    emit(entry);
    out.append(tail);
  }
  return out;
}

// Accepts an optional sign, then decimal digits, or hex after "$" or "0x". "-0x10" gives -16, and
// "-$80000000" gives INT32_MIN. A bare "$" or "0x" fails.
bool ParseConfigInt(std::string_view text, std::int32_t& out) {
  std::string_view t = TrimBlanks(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  std::int64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Stopping above 2^31 keeps the 64-bit sum from overflowing; the range is checked exactly once
    // the sign is applied.
    if (v > 0x80000000LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace ks
