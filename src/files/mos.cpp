/*
 * Reads and writes MOS Technology records. A record is ';', a two-digit byte count, a four-digit
 * address, the data bytes and a four-digit checksum, so n bytes take 2n+11 characters, and a count
 * of 0 is the end record. The validator and the decoder both recompute Checksum over the parsed
 * fields. The saver hands FormatMosLine to the shared 16-bit saver.
 */
#include "files/mos.hpp"

#include "files/hex_digits.hpp"
#include "files/record16.hpp"

namespace ks {
namespace {

// 16-bit one's complement of the 16-bit sum of count, address and data bytes.
std::uint16_t Checksum(unsigned count, std::uint32_t address, const std::uint8_t* data) {
  // Callers pass at most 0xFFFF, so address >> 8 is the high byte.
  std::uint32_t sum = count + (address >> 8) + (address & 0xFF);
  for (unsigned i = 0; i < count; ++i) sum += data[i];
  return static_cast<std::uint16_t>(~sum);
}

char* FormatMosLine(char* p, std::uint16_t address, const std::uint8_t* data, unsigned count) {
  *p++ = ';';
  p = hex::PutByte(p, static_cast<std::uint8_t>(count));
  p = hex::PutWord(p, address);
  for (unsigned i = 0; i < count; ++i) p = hex::PutByte(p, data[i]);
  return hex::PutWord(p, Checksum(count, address, data));
}

}  // namespace

bool ValidateMosLine(std::string_view line, bool& end_record) {
  end_record = false;
  if (line.empty()) return true;
  if (line[0] != ';' || line.size() < 3 || !hex::AllDigits(line.substr(1))) return false;
  const unsigned count = hex::Byte(line, 1);
  // The end record sets end_record yet returns false, so it does not pass as a valid record.
  if (count == 0) {
    end_record = true;
    return false;
  }
  // Only the exact length passes: 16 data bytes need 43 characters.
  if (line.size() != 2 * std::size_t{count} + 11) return false;
  // The count is at most 255, so 256 bytes hold any record.
  std::uint8_t data[256];
  for (unsigned i = 0; i < count; ++i) data[i] = hex::Byte(line, 7 + 2 * i);
  return hex::Value(line, line.size() - 4, 4) == Checksum(count, hex::Value(line, 3, 4), data);
}

LineRecord DecodeMosLine(std::string_view line, std::uint8_t* data) {
  const std::size_t n = line.size();
  if (line[0] != ';' || n < 3 || n > 256 || !hex::AllDigits(line.substr(1))) return {};
  const unsigned count = hex::Byte(line, 1);
  if (count == 0) return {LineRecord::kEnd};
  // The checksum is read at its fixed place after the data; further digits after it are not looked
  // at here, whereas the validator demands the exact length.
  const std::size_t check_at = 2 * std::size_t{count} + 7;
  if (n < 7 || check_at + 4 > n || (check_at - 7) / 2 != count) return {};
  const std::uint32_t address = hex::Value(line, 3, 4);
  for (unsigned i = 0; i < count; ++i) data[i] = hex::Byte(line, 7 + 2 * i);
  if (hex::Value(line, check_at, 4) != Checksum(count, address, data)) return {};
  // The returned data points into the caller's buffer, which must hold count bytes.
  return {LineRecord::kData, address, static_cast<std::int32_t>(count), data};
}

TransferResult SaveMos(Transfer& t) {
  const std::int64_t n = std::int64_t{t.state.range_end} - t.state.range_start + 1;
  // A 32-byte line is 75 characters plus CR LF, 77 in all, and the end line ';0000' with CR LF
  // adds 7, so 64 bytes are estimated at 3 × 77 + 7 = 238.
  return SaveRecords16(t, ((n / 32) + 1) * 77 + 7, 32, &FormatMosLine, ";0000");
}

}  // namespace ks
