#include "files/ascii_space.hpp"

#include <cctype>

#include "files/hex_digits.hpp"
#include "files/record16.hpp"
#include "files/text_load_frame.hpp"

namespace ks {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == ':' || c == ';';
}
bool IsAllowed(char c) {
  return IsSeparator(c) || (c >= '0' && c <= '9') ||
         (std::toupper(static_cast<unsigned char>(c)) >= 'A' &&
          std::toupper(static_cast<unsigned char>(c)) <= 'F');
}

// Splits a line into blank-separated tokens (separators: blank , : ;).
template <typename Fn>
void Tokens(std::string_view line, Fn&& fn) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !IsSeparator(line[j])) ++j;
    fn(line.substr(i, j - i), i);
    i = j;
  }
}

char* FormatLine(char* p, std::uint16_t address, const std::uint8_t* data, unsigned count) {
  p = hex::PutWord(p, address);
  for (unsigned i = 0; i < count; ++i) {
    *p++ = ' ';
    p = hex::PutByte(p, data[i]);
  }
  return p;
}

}  // namespace

bool ValidateAsciiSpaceLine(std::string_view line, bool& end_record) {
  end_record = false;
  if (line.size() > 254) return false;
  if (line.empty()) return true;
  for (char c : line)
    if (!IsAllowed(c)) return false;
  if (IsSeparator(line[0])) return false;
  int tokens = 0;
  bool ok = true;
  Tokens(line, [&](std::string_view tok, std::size_t) {
    if (tokens == 0 ? tok.size() > 4 : tok.size() > 2) ok = false;
    ++tokens;
  });
  return ok && tokens >= 2;
}

TransferResult LoadAsciiSpace(Transfer& t) {
  auto reader = OpenTextLoad(t, false, 255);
  if (!reader) return kTransferFailed;
  bool error_line = false, erroneous = false;
  std::uint8_t data[128];
  std::string buf;
  std::string_view line;
  while (!reader->AtEnd()) {
    const LineCode code = reader->ReadTextLine(t, line);
    if (code == kLineEmpty) continue;
    if (code != kLineReady) return TextReader::EndOfLoad(t, code);
    // A longer line than the reader keeps would be cut inside a token.
    if (reader->Cut()) {
      error_line = true;
      break;
    }
    // Commas, colons and semicolons before the first character outside the
    // allowed set are blanks; that character marks the file as erroneous.
    buf.assign(line);
    for (char& c : buf) {
      if (!IsAllowed(c)) {
        erroneous = true;
        break;
      }
      if (IsSeparator(c)) c = ' ';
    }
    std::string_view l = buf;
    const std::size_t blank = l.find(' ');
    const std::string_view addr_tok = l.substr(0, blank);
    if (addr_tok.empty() || addr_tok.size() > 4 || !hex::AllDigits(addr_tok) ||
        blank == std::string_view::npos) {
      error_line = true;
      break;
    }
    int count = 0;
    bool bad = false;
    std::size_t i = blank;
    while (i < l.size() && !bad) {
      if (l[i] == ' ') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < l.size() && l[j] != ' ') ++j;
      const std::string_view tok = l.substr(i, j - i);
      if (tok.size() > 2 || !hex::AllDigits(tok))
        bad = true;
      else if (count < 128)
        data[count++] = static_cast<std::uint8_t>(hex::Value(tok, 0, tok.size()));
      i = j;
    }
    if (bad || count == 0) {
      error_line = true;
      break;
    }
    const Place16 placed = PlaceRecord16(t, hex::Value(addr_tok, 0, addr_tok.size()), data, count);
    t.ShowPointers();
    if (placed == Place16::kBadAddress || placed == Place16::kBufferError) {
      t.CloseProgress();
      return erroneous ? kTransferFailed : kTransferDone;  // an earlier bad line still counts
    }
    if (placed == Place16::kStop) {
      if (!reader->AtEnd()) t.WaitingWarning("Warning: The file wasn't loaded all");
      break;
    }
  }
  return FinishTextLoad(t, error_line || erroneous, reader->AtEnd());
}

TransferResult SaveAsciiSpace(Transfer& t) {
  const std::int64_t n = std::int64_t{t.state.range_end} - t.state.range_start + 1;
  return SaveRecords16(t, ((n / 16) + 1) * 54, 16, &FormatLine, "");
}

}  // namespace ks
