/*
 * Reads and checks language files. ReadSmallFile loads the bytes, and LanguageFileBody strips the
 * check bytes when they match. After the lines are decoded, ReadLanguageHeader finds the header
 * block and its key=value pairs. ParseShortTexts turns a short-text body into (label, quoted text)
 * pairs. LongTextFile::Scan indexes multi-line quoted blocks by label so that Fetch can later join
 * one block into a single string.
 */
#include "texts/language_file.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/strings.hpp"
#include "common/trailer_check.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_catalogue.hpp"

namespace ks {

namespace {

// Fetch removes this marker from every long-text line.
constexpr std::string_view kNotTranslated = "<!!not translated!!>";
// Language files are small texts; anything bigger is not one.
constexpr std::uintmax_t kMaxLanguageFile = 16u << 20;

// Drops everything from the first ';' and trims the rest. An empty result means only a comment
// followed.
std::string_view CutComment(std::string_view s) {
  if (auto semi = s.find(';'); semi != std::string_view::npos) s = s.substr(0, semi);
  return TrimBlanks(s);
}

// Searching resumes at the erase point, so the text that followed a removed marker is searched
// too.
std::string RemoveAll(std::string text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
  return text;
}

// Any byte at or below a blank counts as blank, including control characters. UTF-8 bytes are all
// at least 0x80, so they stay.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// The error_code overloads report failure instead of throwing. A read shorter than the size found
// beforehand gives none.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxLanguageFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return std::nullopt;
  return bytes;
}

std::string LanguageHeader::Value(std::string_view key) const {
  auto it = values.find(UpperAscii(key));
  return it == values.end() ? std::string() : it->second;
}

bool IsCommentOrEmpty(std::string_view trimmed) {
  return trimmed.empty() || trimmed.front() == ';';
}

// The header must be the first line that is neither empty nor a comment. Inside it, lines without
// '=' are skipped and emplace keeps the first value of a repeated key. Any bracket line other than
// "[_HEADER_END_]" ends the search with found still false.
LanguageHeader ReadLanguageHeader(const std::vector<std::string>& lines) {
  LanguageHeader header;
  std::size_t i = 0;
  while (i < lines.size() && IsCommentOrEmpty(TrimBlanks(lines[i]))) ++i;
  if (i == lines.size() || UpperAscii(TrimBlanks(lines[i])) != "[_HEADER_]") return header;
  for (++i; i < lines.size(); ++i) {
    const std::string_view t = TrimBlanks(lines[i]);
    if (IsCommentOrEmpty(t)) continue;
    if (t.front() == '[') {
      if (UpperAscii(t) != "[_HEADER_END_]") return header;
      header.found = true;
      header.body_start = i + 1;
      return header;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    header.values.emplace(UpperAscii(TrimBlanks(t.substr(0, eq))),
                          std::string(TrimBlanks(t.substr(eq + 1))));
  }
  return header;
}

// The sum wraps modulo 2^32 and is cut to 16 bits, and the position restarts at 0 in each block.
// For example, bytes {2, 3} give 0*2 + 3*4 = 12 and 1*3 + 3*9 = 30, which sums to 42.
std::uint16_t UnicodeSum(std::span<const std::uint8_t> payload) {
  constexpr std::size_t kBlock = 45056;
  std::uint32_t sum = 0;
  for (std::size_t start = 0; start < payload.size(); start += kBlock) {
    const std::size_t n = std::min(kBlock, payload.size() - start);
    for (std::size_t p = 0; p < n; ++p) {
      const std::uint32_t c = payload[start + p];
      sum += static_cast<std::uint32_t>(p % 256) * c + 3 * c * c;
    }
  }
  return static_cast<std::uint16_t>(sum);
}

bool UnicodeSumMatches(std::span<const std::uint8_t> file) {
  if (file.size() < 2) return false;
  const std::size_t n = file.size() - 2;
  // Low byte first.
  const auto stored = static_cast<std::uint16_t>(file[n] | (file[n + 1] << 8));
  return UnicodeSum(file.first(n)) == stored;
}

std::span<const std::uint8_t> LanguageFileBody(std::span<const std::uint8_t> file, int format) {
  if (format == kUnicodeLanguageFiles)
    return UnicodeSumMatches(file) ? file.first(file.size() - 2) : file;
  // On a failed check the whole file is returned, so the text can still be read.
  return TrailerCheckBytes(file) == kTrailerOk ? file.first(file.size() - 4) : file;
}

namespace {

std::string WithTestExtension(const std::string& name) {
  return std::filesystem::path(name).replace_extension("tst").string();
}

}  // namespace

bool CheckLanguageFile(const LanguageCheckContext& ctx, const std::string& name, int format,
                       int code_page) {
  const std::filesystem::path dir(ctx.program_dir);
  std::string used = name;
  // In test mode the ".tst" copy is tried first, except for KESTRO.TPF.
  if (ctx.test_mode && UpperAscii(name) != "KESTRO.TPF") used = WithTestExtension(name);
  auto bytes = ReadSmallFile((dir / used).string());
  if (!bytes) {
    // SIML_EN.MSG gets no fallback to its plain name.
    if (UpperAscii(name) == "SIML_EN.MSG") return false;
    used = name;
    bytes = ReadSmallFile((dir / used).string());
    if (!bytes) return false;
  }
  // Test mode skips the check bytes entirely.
  if (!ctx.test_mode) {
    const bool sum_ok = format == kUnicodeLanguageFiles ? UnicodeSumMatches(*bytes)
                                                        : TrailerCheckBytes(*bytes) == kTrailerOk;
    if (!sum_ok) return false;
  }
  const auto lines = LanguageFileLines(LanguageFileBody(*bytes, format), code_page);
  // At least two significant lines are needed, and any significant line met before that count
  // whose second character is '[' rejects the file.
  int significant = 0;
  for (const auto& line : lines) {
    const std::string_view t = TrimBlanks(line);
    if (IsCommentOrEmpty(t)) continue;
    if (t.size() > 1 && t[1] == '[') return false;
    if (++significant == 2) break;
  }
  if (significant < 2) return false;
  const LanguageHeader header = ReadLanguageHeader(lines);
  if (!header.found) return false;
  if (ctx.test_mode) return true;
  // The header's "file" entry must name the file actually read, ignoring case, so a ".tst" copy
  // must name itself.
  if (UpperAscii(header.Value("file")) != UpperAscii(used)) return false;
  if (format == kUnicodeLanguageFiles) return !header.Value("ContactAddress").empty();
  return header.Value("SIMver") == ctx.version_number;
}

ShortTextParse ParseShortTexts(const std::vector<std::string>& lines) {
  ShortTextParse r;
  std::size_t i = 0;
  int bracketed = 0;
  // Skips past the second line that starts with '['. Because i is incremented after the count, it
  // then indexes the line after that bracket line.
  for (; i < lines.size() && bracketed < 2; ++i)
    if (TrimBlanks(lines[i]).starts_with('[')) ++bracketed;
  r.line = static_cast<int>(i);
  if (bracketed < 2) return r;
  // Next line that is neither empty nor a comment; false at the end.
  auto next = [&](std::string_view& t) {
    for (; i < lines.size(); ++i) {
      t = TrimBlanks(lines[i]);
      if (!IsCommentOrEmpty(t)) {
        // ++i makes the stored number 1-based. A line at index 4 is reported as 5.
        r.line = static_cast<int>(++i);
        return true;
      }
    }
    r.line = static_cast<int>(lines.size());
    return false;
  };
  std::string_view t;
  while (next(t)) {
    const auto close = t.find(']');
    // A line that cannot be taken for a label fails with r.line pointing at it.
    if (t.front() != '[' || close == std::string_view::npos) return r;
    const std::string_view label = t.substr(1, close - 1);
    if (UpperAscii(TrimBlanks(label)) == "_END_") break;
    if (!CutComment(t.substr(close + 1)).empty()) return r;
    if (!next(t) || t.front() != '"') return r;
    const auto last = t.rfind('"');
    // A line holding only one quote fails. Quotes inside the text are kept because the last quote
    // on the line closes it.
    if (last == 0) return r;
    if (!CutComment(t.substr(last + 1)).empty()) return r;
    r.items.emplace_back(std::string(label), std::string(t.substr(1, last - 1)));
  }
  // Running out of lines without "[_END_]" also counts as success.
  r.ok = true;
  return r;
}

// Each entry is a label line, an opening line holding only a quote, the text lines, and a closing
// line holding only a quote. Scan returns true only if at least one block is complete, since every
// complete block has size at least 3.
bool LongTextFile::Scan(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  blocks_.clear();
  largest_ = 0;
  header_ = ReadLanguageHeader(lines_);
  fail_line_ = static_cast<int>(lines_.size());
  if (!header_.found) return false;
  auto significant = [&](std::size_t from) {
    while (from < lines_.size() && IsCommentOrEmpty(TrimBlanks(lines_[from]))) ++from;
    return from;
  };
  std::size_t i = significant(header_.body_start);
  while (i < lines_.size()) {
    const std::string_view t = TrimBlanks(lines_[i]);
    const auto close = t.find(']');
    // t is never empty here because significant() skips empty lines.
    if (t.front() != '[' || close == std::string_view::npos ||
        !CutComment(t.substr(close + 1)).empty())
      break;  // anything else ends the labels that can be found
    const std::string key = UpperAscii(t.substr(1, close - 1));
    const std::size_t open = significant(i + 1);
    if (open == lines_.size() || TrimBlanks(lines_[open]) != "\"") {
      // i moves to the next significant line, which is examined again as a possible label.
      blocks_.try_emplace(key, Block{});  // a label without its text: fetching it fails
      i = open;
      continue;
    }
    std::size_t end = open + 1;
    // For example, text lines "ab" and "cde" give 3 + 4 + 5 = 12.
    std::size_t size = 3;
    for (; end < lines_.size() && TrimBlanks(lines_[end]) != "\""; ++end)
      size += lines_[end].size() + 2;
    if (end == lines_.size()) {
      // This is the 1-based number of the opening quote line.
      fail_line_ = static_cast<int>(open + 1);
      return false;
    }
    // try_emplace keeps the first block of a repeated label.
    blocks_.try_emplace(key, Block{open + 1, end, true});
    largest_ = std::max(largest_, size);
    i = significant(end + 1);
  }
  return largest_ > 0;
}

bool LongTextFile::Has(std::string_view label) const {
  return blocks_.contains(UpperAscii(label));
}

std::optional<std::string> LongTextFile::Fetch(std::string_view label, std::size_t capacity) const {
  auto it = blocks_.find(UpperAscii(label));
  if (it == blocks_.end() || !it->second.opened) return std::nullopt;
  std::string text;
  for (std::size_t i = it->second.first; i < it->second.end; ++i) {
    std::string line(TrimRight(RemoveAll(lines_[i], kNotTranslated)));
    if (line.empty()) continue;
    if (!line.ends_with("\\n")) line += ' ';
    text += line;
    // Capacity is checked after each line, counting the blank added after it. Expanding "\n" to CR
    // LF afterwards keeps the length the same.
    if (text.size() > capacity) return std::nullopt;
  }
  if (text.ends_with(' ')) text.pop_back();
  // For example, "Hello", "world\n" and "Bye" become "Hello world" followed by CR LF and then
  // "Bye".
  return ExpandLineBreaks(text, "\r\n");
}

// A backslash at the very end is copied unchanged. In "\\n", the first backslash is copied and the
// second one, with its n, becomes a line break.
std::string ExpandLineBreaks(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += line_end;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace ks
