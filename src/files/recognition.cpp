#include "files/recognition.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

#include "files/ascii_space.hpp"
#include "files/elf_image.hpp"
#include "files/format_table.hpp"
#include "files/hex_digits.hpp"
#include "files/text_reader.hpp"

namespace ks {
namespace {

constexpr std::size_t kSniff = 4096;

std::string UpperExtension(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool IsTextControl(std::uint8_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x02:  // STX
    case 0x03:  // ETX
    case 0x1A:  // DOS end of file
      return true;
    default: return false;
  }
}

// Length of the UTF-8 sequence led by `c`; 0 when `c` cannot lead one.
std::size_t Utf8Length(std::uint8_t c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Reads up to kSniff bytes from the start of the file; false on an error.
bool ReadHead(InputFile& file, std::vector<std::uint8_t>& head) {
  head.resize(kSniff);
  std::size_t have = 0;
  while (have < head.size()) {
    int error = 0;
    const std::int64_t n = file.Read(head.data() + have, head.size() - have, error);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  head.resize(have);
  return true;
}

// The file as read from its start: the bytes already read for the look at
// its head, then the rest. The file is opened once, so that a pipe or a
// device, which cannot be read again from its start, is seen whole.
class HeadThenRest final : public InputFile {
 public:
  HeadThenRest(std::vector<std::uint8_t> head, std::unique_ptr<InputFile> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  std::int64_t Read(void* buf, std::size_t n, int& error) override {
    if (pos_ < head_.size()) {
      const std::size_t k = std::min(n, head_.size() - pos_);
      std::memcpy(buf, head_.data() + pos_, k);
      pos_ += k;
      return static_cast<std::int64_t>(k);
    }
    return rest_->Read(buf, n, error);
  }

 private:
  std::vector<std::uint8_t> head_;
  std::size_t pos_ = 0;
  std::unique_ptr<InputFile> rest_;
};

// The format whose records start like `line` and which it would be with a
// character or two mended; Binary when it looks like no record at all.
FileFormat LooksLike(std::string_view line) {
  auto mostly_digits = [&](std::size_t from, auto&& allowed) {
    int strays = 0;
    for (std::size_t i = from; i < line.size(); ++i)
      if (!allowed(line[i]) && ++strays > 2) return false;
    return true;
  };
  const auto digit = [](char c) { return hex::IsDigit(c); };
  switch (line[0]) {
    case ':': return mostly_digits(1, digit) ? kFormatIntelHex : kFormatBinary;
    case 'S':
    case 's':
      return line.size() > 1 && hex::IsDigit(line[1]) && mostly_digits(1, digit) ? kFormatMotorola
                                                                                 : kFormatBinary;
    case '/': return mostly_digits(1, digit) ? kFormatTektronix : kFormatBinary;
    case ';': return mostly_digits(1, digit) ? kFormatMos : kFormatBinary;
    default: break;
  }
  const auto ascii = [](char c) { return hex::IsDigit(c) || IsAsciiSpaceSeparator(c); };
  return hex::IsDigit(line[0]) && mostly_digits(0, ascii) ? kFormatAsciiSpace : kFormatBinary;
}

}  // namespace

bool LooksLikeText(std::span<const std::uint8_t> head) {
  for (std::size_t i = 0; i < head.size();) {
    const std::uint8_t c = head[i];
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      if (!IsTextControl(c)) return false;
      ++i;
      continue;
    }
    const std::size_t len = Utf8Length(c);
    if (len == 0) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k >= head.size()) return true;  // cut by the end of what was read
      if ((head[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

Recognition RecognizeFile(FileSystem& fs, const std::string& name,
                          const std::function<bool()>& cancelled) {
  Recognition r;
  const std::string ext = UpperExtension(name);
  for (const FileFormatRow& row : FileFormats()) {
    if (!row.extension.empty() && ext == row.extension) {
      r.outcome = Recognition::kRecognized;
      r.format = row.code;
      return r;
    }
  }
  int error = 0;
  auto file = fs.OpenRead(name, error);
  if (!file) return r;
  std::vector<std::uint8_t> head;
  if (!ReadHead(*file, head)) return r;
  r.outcome = Recognition::kRecognized;
  r.format = kFormatBinary;
  if (HasElfMagic(head)) {
    r.format = kFormatElf;
    return r;
  }
  if (head.empty() || !LooksLikeText(head)) return r;

  // Text: its first non-empty line decides.
  TextReader reader(std::make_unique<HeadThenRest>(std::move(head), std::move(file)));
  // A first line longer than the reader keeps cannot be read whole anyway:
  // look at what was kept instead of reading on to a line end that the file
  // (or an endless device) may never have.
  reader.KeepRestOfCutLine();
  std::string_view line;
  // A file of nothing but line ends can be long (or endless): the user may
  // break it off.
  for (r.line = 1;; ++r.line) {
    if (r.line % kRecognitionPollLines == 0 && cancelled && cancelled()) {
      r.outcome = Recognition::kCancelled;
      return r;
    }
    if (!reader.NextLine(line)) {
      if (reader.Error() != 0) r.outcome = Recognition::kCannotOpen;
      return r;  // no non-empty line: Binary
    }
    line = TrimTrailingNonHex(line);
    if (!line.empty()) break;
  }
  bool end = false;
  for (const FileFormatRow& row : FileFormats()) {
    if (row.validate != nullptr && row.validate(line, end)) {
      r.format = row.code;
      return r;
    }
  }
  r.outcome = Recognition::kRefused;
  r.looks_like = LooksLike(line);
  if (const FileFormatRow* row = FindFileFormat(r.looks_like);
      r.looks_like != kFormatBinary && row != nullptr && row->text.diagnose != nullptr)
    r.fault = row->text.diagnose(line);
  return r;
}

std::string DescribeRefusal(const TextService& texts, const Recognition& r) {
  if (r.looks_like == kFormatBinary)
    return FormatText(
        texts.Translate("Not a data file of a format the program reads: line %s is no record"),
        std::to_string(r.line));
  return FormatText(texts.Translate("Not a valid %s file: %s"),
                    FormatDisplayName(texts, r.looks_like),
                    DescribeLineFault(texts, r.line, r.fault));
}

}  // namespace ks
