#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ks {

// The bytes of a regular file of at most 16 MiB; none otherwise.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path);

// The lines of one language file (UTF-8) and the header it starts with.
struct LanguageHeader {
  bool found = false;                         // "[_HEADER_]" … "[_HEADER_END_]" present
  std::size_t body_start = 0;                 // index of the line after the header's end
  std::map<std::string, std::string> values;  // keys upper-cased, values trimmed

  std::string Value(std::string_view key) const;  // "" when absent
};

bool IsCommentOrEmpty(std::string_view trimmed);
LanguageHeader ReadLanguageHeader(const std::vector<std::string>& lines);

// A backslash and "n" in a language file's text mark a line break: each
// becomes `line_end`.
std::string ExpandLineBreaks(std::string_view text, std::string_view line_end);

// The 16-bit sum of a Unicode-form file: over every byte but the last two,
// in blocks of 45056 bytes, (position in block mod 256) * c + 3 * c * c.
std::uint16_t UnicodeSum(std::span<const std::uint8_t> payload);
// True when the last two bytes (little-endian) hold the sum of the rest.
bool UnicodeSumMatches(std::span<const std::uint8_t> file);

// The file without its check bytes (the ANSI form's 4-byte trailer, the
// Unicode form's 2-byte sum) when they match; otherwise all of it. The check
// bytes are no text and would end the body with a line of binary.
std::span<const std::uint8_t> LanguageFileBody(std::span<const std::uint8_t> file, int format);

// What `CheckLanguageFile` needs to know besides the file.
struct LanguageCheckContext {
  std::string program_dir;
  bool test_mode = false;
  std::string version_number;  // the program version up to "/", without a trailing "T"
};

// Checks the named language file in the program directory in the ANSI
// (format 32) or Unicode (format 16) form. `code_page` reads ANSI lines.
bool CheckLanguageFile(const LanguageCheckContext& ctx, const std::string& name, int format,
                       int code_page = 1252);

// Pairs (English, translation) of a short-text body, unsorted.
struct ShortTextParse {
  bool ok = false;
  int line = 0;  // 1-based number of the last line read (the offending line on failure)
  std::vector<std::pair<std::string, std::string>> items;
};
ShortTextParse ParseShortTexts(const std::vector<std::string>& lines);

// A long-text file held in memory: the blocks are found by label (compared
// upper-cased); the first block of a label counts.
class LongTextFile {
 public:
  // Scans the lines; false (with the failing line number) when there is no
  // header, no block or a block without its closing quote line.
  bool Scan(std::vector<std::string> lines);
  int FailLine() const { return fail_line_; }
  // 3 + the sum of (line length + 2) of the largest block.
  std::size_t LargestBlock() const { return largest_; }
  const LanguageHeader& Header() const { return header_; }
  bool Has(std::string_view label) const;
  // The text of a label's block: lines right-trimmed, "<!!not translated!!>"
  // removed, empty lines skipped, a blank after each line not ending in "\n",
  // one trailing blank removed and "\n" as CR LF. None when the label is
  // absent or its text exceeds `capacity` bytes.
  std::optional<std::string> Fetch(std::string_view label, std::size_t capacity) const;

 private:
  struct Block {
    std::size_t first = 0;  // first text line
    std::size_t end = 0;    // the closing quote line
    bool opened = false;    // the label was followed by its opening quote line
  };
  std::vector<std::string> lines_;
  LanguageHeader header_;
  std::map<std::string, Block> blocks_;  // upper-cased label
  std::size_t largest_ = 0;
  int fail_line_ = 0;
};

}  // namespace ks
