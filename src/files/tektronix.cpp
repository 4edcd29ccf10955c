/*
 * Reads, checks and writes Tektronix hex lines. Each line is '/', four address digits, two count
 * digits and a header checksum, then the data digits and a data checksum. CheckLine does all the
 * validation. The validator and the decoder both go through it, and only the decoder copies out
 * the bytes. Saving hands FormatTekLine to the shared 16-bit record writer.
 */
#include "files/tektronix.hpp"

#include "files/hex_digits.hpp"
#include "files/record16.hpp"

namespace ks {
namespace {

// Adds up the digit values, not the byte values: "12340A" gives 1+2+3+4+0+10 = 20, that is 0x14.
unsigned DigitSum(std::string_view s) {
  unsigned sum = 0;
  for (char c : s) sum += hex::Digit(c);
  return sum;
}

enum class TekLine { kBad, kData, kEnd };

// Checks one line; the data record's address and count on success.
TekLine CheckLine(std::string_view line, std::uint32_t& address, unsigned& count) {
  const std::size_t n = line.size();
  if (n < 9 || line[0] != '/' || !hex::AllDigits(line.substr(1))) return TekLine::kBad;
  if ((DigitSum(line.substr(1, 6)) & 0xFF) != hex::Byte(line, 7)) return TekLine::kBad;
  address = hex::Value(line, 1, 4);
  count = hex::Byte(line, 5);
  // A count of 0 is the end record only when the line stops right after the header checksum.
  if (count == 0) return n == 9 ? TekLine::kEnd : TekLine::kBad;
  // A data line has 11 + 2*count characters: a count of 3 needs 17.
  if (n < 11 || (n - 11) % 2 != 0 || count != (n - 11) / 2 || count > 128) return TekLine::kBad;
  if ((DigitSum(line.substr(9, 2 * count)) & 0xFF) != hex::Byte(line, n - 2)) return TekLine::kBad;
  return TekLine::kData;
}

char* FormatTekLine(char* p, std::uint16_t address, const std::uint8_t* data, unsigned count) {
  char* const start = p;
  *p++ = '/';
  p = hex::PutWord(p, address);
  p = hex::PutByte(p, static_cast<std::uint8_t>(count));
  // The header checksum covers the six address and count digits that were just written.
  p = hex::PutByte(p, static_cast<std::uint8_t>(DigitSum(std::string_view(start + 1, 6))));
  char* const d = p;
  for (unsigned i = 0; i < count; ++i) p = hex::PutByte(p, data[i]);
  return hex::PutByte(p, static_cast<std::uint8_t>(DigitSum(std::string_view(d, 2 * count))));
}

}  // namespace

bool ValidateTektronixLine(std::string_view line, bool& end_record) {
  end_record = false;
  if (line.empty()) return true;
  std::uint32_t address = 0;
  unsigned count = 0;
  const TekLine kind = CheckLine(line, address, count);
  end_record = kind == TekLine::kEnd;
  return kind != TekLine::kBad;
}

LineRecord DecodeTektronixLine(std::string_view line, std::uint8_t* data) {
  std::uint32_t address = 0;
  unsigned count = 0;
  switch (CheckLine(line, address, count)) {
    case TekLine::kBad: return {};
    case TekLine::kEnd: return {LineRecord::kEnd};
    case TekLine::kData: break;
  }
  for (unsigned i = 0; i < count; ++i) data[i] = hex::Byte(line, 9 + 2 * i);
  return {LineRecord::kData, address, static_cast<std::int32_t>(count), data};
}

TransferResult SaveTektronix(Transfer& t) {
  // The estimate allows 75 characters for each full line (1+4+2+2+64+2) plus the 9-character end
  // line. A range of 100 bytes gives (3+1)*75+9 = 309.
  const std::int64_t n = std::int64_t{t.state.range_end} - t.state.range_start + 1;
  return SaveRecords16(t, ((n / 32) + 1) * 75 + 9, 32, &FormatTekLine, "/00000000");
}

}  // namespace ks
