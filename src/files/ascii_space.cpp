/*
 * Recognises, decodes and saves ASCII Space text. Each line is a hex address token followed by
 * byte tokens of up to two digits, with blanks, commas, colons and semicolons as separators.
 * Validation checks only the shape of a line and its characters, while decoding also demands hex
 * digits. Saving writes 16 bytes per line through SaveRecords16 and FormatAsciiLine.
 */
#include "files/ascii_space.hpp"

#include <cctype>

#include "files/hex_digits.hpp"
#include "files/record16.hpp"

namespace ks {
namespace {

bool IsAllowed(char c) {
  return IsAsciiSpaceSeparator(c) || (c >= '0' && c <= '9') ||
         (std::toupper(static_cast<unsigned char>(c)) >= 'A' &&
          std::toupper(static_cast<unsigned char>(c)) <= 'F');
}

// Splits a line into blank-separated tokens (separators: blank , : ;).
template <typename Fn>
void Tokens(std::string_view line, Fn&& fn) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsAsciiSpaceSeparator(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !IsAsciiSpaceSeparator(line[j])) ++j;
    // The callback gets each token together with its start offset in the line.
    fn(line.substr(i, j - i), i);
    i = j;
  }
}

char* FormatAsciiLine(char* p, std::uint16_t address, const std::uint8_t* data, unsigned count) {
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
  // Lines longer than 254 characters fail, and this code never sets end_record.
  if (line.size() > 254) return false;
  if (line.empty()) return true;
  for (char c : line)
    if (!IsAllowed(c)) return false;
  if (IsAsciiSpaceSeparator(line[0])) return false;
  int tokens = 0;
  bool ok = true;
  Tokens(line, [&](std::string_view tok, std::size_t) {
    // The first token, the address, may have up to four characters and every later token up to
    // two; at least one byte token must follow the address.
    if (tokens == 0 ? tok.size() > 4 : tok.size() > 2) ok = false;
    ++tokens;
  });
  return ok && tokens >= 2;
}

LineRecord DecodeAsciiSpaceLine(std::string_view line, std::uint8_t* data) {
  // Commas, colons and semicolons are blanks. Any other character outside
  // the allowed set sits inside a token (blanks are separators), which then
  // is no hexadecimal number: the line is an error line.
  for (char c : line)
    if (!IsAllowed(c)) return {};
  std::size_t blank = 0;
  while (blank < line.size() && !IsAsciiSpaceSeparator(line[blank])) ++blank;
  const std::string_view addr_tok = line.substr(0, blank);
  // An address with nothing after it is an error line, as is an address of more than four digits.
  if (addr_tok.empty() || addr_tok.size() > 4 || !hex::AllDigits(addr_tok) || blank == line.size())
    return {};
  std::int32_t count = 0;
  bool bad = false;
  Tokens(line.substr(blank), [&](std::string_view tok, std::size_t) {
    if (bad) return;
    if (tok.size() > 2 || !hex::AllDigits(tok))
      bad = true;
    else if (count < 128)
      data[count++] = static_cast<std::uint8_t>(hex::Value(tok, 0, tok.size()));
  });
  if (bad || count == 0) return {};
  return {LineRecord::kData, hex::Value(addr_tok, 0, addr_tok.size()), count, data};
}

TransferResult SaveAsciiSpace(Transfer& t) {
  const std::int64_t n = std::int64_t{t.state.range_end} - t.state.range_start + 1;
  // The file is sized at 54 characters per 16-byte line plus one spare line, so 16 bytes give 108.
  return SaveRecords16(t, ((n / 16) + 1) * 54, 16, &FormatAsciiLine, "");
}

}  // namespace ks
