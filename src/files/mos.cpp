#include "files/mos.hpp"

#include "files/hex_digits.hpp"
#include "files/record16.hpp"
#include "files/text_load_frame.hpp"

namespace ks {
namespace {

// 16-bit one's complement of the 16-bit sum of count, address and data bytes.
std::uint16_t Checksum(unsigned count, std::uint32_t address, const std::uint8_t* data) {
  std::uint32_t sum = count + (address >> 8) + (address & 0xFF);
  for (unsigned i = 0; i < count; ++i) sum += data[i];
  return static_cast<std::uint16_t>(~sum);
}

char* FormatLine(char* p, std::uint16_t address, const std::uint8_t* data, unsigned count) {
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
  if (count == 0) {
    end_record = true;
    return false;
  }
  if (line.size() != 2 * std::size_t{count} + 11) return false;
  std::uint8_t data[256];
  for (unsigned i = 0; i < count; ++i) data[i] = hex::Byte(line, 7 + 2 * i);
  return hex::Value(line, line.size() - 4, 4) == Checksum(count, hex::Value(line, 3, 4), data);
}

TransferResult LoadMos(Transfer& t) {
  auto reader = OpenTextLoad(t, true);
  if (!reader) return kTransferFailed;
  bool error_line = false;
  std::uint8_t data[256];
  std::string_view line;
  while (!reader->AtEnd()) {
    const LineCode code = reader->ReadTextLine(t, line);
    if (code == kLineEmpty) continue;
    if (code != kLineReady) return TextReader::EndOfLoad(t, code);
    const std::size_t n = line.size();
    if (line[0] != ';' || n < 3 || n > 256 || !hex::AllDigits(line.substr(1))) {
      error_line = true;
      break;
    }
    const unsigned count = hex::Byte(line, 1);
    if (count == 0) break;  // end record: no further lines are read
    const std::size_t check_at = 2 * std::size_t{count} + 7;
    if (n < 7 || check_at + 4 > n || (check_at - 7) / 2 != count) {
      error_line = true;
      break;
    }
    const std::uint32_t address = hex::Value(line, 3, 4);
    for (unsigned i = 0; i < count; ++i) data[i] = hex::Byte(line, 7 + 2 * i);
    if (hex::Value(line, check_at, 4) != Checksum(count, address, data)) {
      error_line = true;
      break;
    }
    const Place16 placed = PlaceRecord16(t, address, data, static_cast<std::int32_t>(count));
    t.ShowPointers();
    if (placed == Place16::kBadAddress || placed == Place16::kBufferError) {
      t.CloseProgress();
      return kTransferDone;
    }
    if (placed == Place16::kStop) {
      if (!reader->AtEnd()) t.WaitingWarning("Warning: The file wasn't loaded all");
      break;
    }
    if (t.CancelPending()) {
      t.Status("Access cancelled by user!");
      t.WaitingWarning("Warning: The file wasn't loaded all");
      t.CloseProgress();
      return kTransferCancelled;
    }
  }
  return FinishTextLoad(t, error_line, reader->AtEnd());
}

TransferResult SaveMos(Transfer& t) {
  const std::int64_t n = std::int64_t{t.state.range_end} - t.state.range_start + 1;
  return SaveRecords16(t, ((n / 32) + 1) * 77 + 7, 32, &FormatLine, ";0000");
}

}  // namespace ks
