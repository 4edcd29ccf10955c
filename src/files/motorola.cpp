#include "files/motorola.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "files/hex_digits.hpp"

namespace ks {
namespace {

// The checksum sits at 2 x count + 2; false when the line is too short for it
// or it is not the one's complement of the byte sum from the count on.
bool ChecksumMatches(std::string_view line, unsigned count) {
  const std::size_t at = 2 * std::size_t{count} + 2;
  if (at + 2 > line.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 2; i < at; i += 2) sum += hex::Byte(line, i);
  return static_cast<std::uint8_t>(~sum) == hex::Byte(line, at);
}

unsigned AddressDigits(char type) {
  return type == '1' ? 4 : type == '2' ? 6 : 8;
}

}  // namespace

bool ValidateMotorolaLine(std::string_view line, bool& end_record) {
  end_record = false;
  if (line.empty()) return true;
  if (line.size() <= 9 || (line[0] != 'S' && line[0] != 's') || !hex::AllDigits(line.substr(1)))
    return false;
  const unsigned count = hex::Byte(line, 2);
  switch (line[1]) {
    case '0': return true;
    case '1':
    case '2':
    case '3': {
      const unsigned a = AddressDigits(line[1]);
      return 4 + a <= line.size() && line.size() == 2 * std::size_t{count} + 4 &&
             ChecksumMatches(line, count);
    }
    case '7':
    case '8':
    case '9':
      if (count < 1 || !ChecksumMatches(line, count)) return false;
      end_record = true;
      return true;
    default: return false;
  }
}

LineRecord DecodeMotorolaLine(std::string_view line, std::uint8_t* record) {
  if (line[0] != 'S' && line[0] != 's') return {LineRecord::kSkip};
  std::size_t pairs = 0;
  unsigned all = 0;  // sum of all decoded pairs
  if (line.size() < 10 || !hex::IsDigit(line[1]) || !hex::DecodePairs(line, 2, record, pairs, all))
    return {};
  const unsigned count = record[0];
  switch (line[1]) {
    case '0': return {LineRecord::kNoData};
    case '1':
    case '2':
    case '3': {
      const unsigned a = AddressDigits(line[1]);
      // The checksum is pair `count`; the data lie between address and checksum.
      if (count >= pairs || count < a / 2 + 1) return {};
      // Sum of the pairs before the checksum: usually the checksum is the last pair.
      unsigned sum = 0;
      if (count + 1 == pairs) {
        sum = all - record[count];
      } else {
        for (unsigned i = 0; i < count; ++i) sum += record[i];
      }
      if (static_cast<std::uint8_t>(~sum) != record[count]) return {};
      // The address as a signed 32-bit value.
      std::uint32_t raw = 0;
      for (unsigned i = 1; i <= a / 2; ++i) raw = raw << 8 | record[i];
      return {LineRecord::kData, static_cast<std::int32_t>(raw),
              static_cast<std::int32_t>(count - a / 2 - 1), record + 1 + a / 2};
    }
    case '5':
      if (count < 3 || !ChecksumMatches(line, count)) return {};
      return {LineRecord::kNoData};
    case '7':
    case '8':
    case '9':
      if (count < 1 || !ChecksumMatches(line, count)) return {};
      return {LineRecord::kEnd};
    default: return {};
  }
}

void SwapLoadedWords(Transfer& t) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  if (s.highest < s.lowest) return;
  t.Status("Swapping loaded bytes");
  // Words are counted from the lowest address loaded, as the saver counts
  // them from the start of its range, so that a range with an odd start
  // comes back as it was saved. A lone last byte pairs with the next one
  // while that lies in the buffer.
  const std::int32_t last = std::min(s.highest, b.CBSIZE - 2);
  // In runs of whole words through the slots, not byte by byte: a large
  // file is swapped at memory speed.
  constexpr std::int32_t kRun = 4096;
  std::array<std::uint8_t, kRun> run;
  for (std::int32_t e = s.lowest; e <= last; e += kRun) {
    const std::int32_t n = std::min(kRun, (last - e) / 2 * 2 + 2);
    b.RBUFFERBLOCK(e, run.data(), n);
    for (std::int32_t i = 0; i < n; i += 2) std::swap(run[i], run[i + 1]);
    b.WBUFFERBLOCK(e, run.data(), n);
  }
}

namespace {

TransferResult SaveSRecords(Transfer& t, bool exormax) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  const std::int64_t n = std::int64_t{s.range_end} - s.range_start + 1;
  if (exormax && n % 2 != 0) {
    t.Warn("Number of bytes to save by EXORMAX must be even. (Any key to continue)");
    return kTransferFailed;
  }
  const bool wide = s.range_end >= 0x10000;
  const std::int64_t estimate = ((n / 16) + 2) * (wide ? 44 : 46);
  auto file = PrepareOutputFile(t, estimate, true);
  if (!file) return kTransferFailed;
  OutputWriter out(*file);
  t.pointers.file_size = estimate;
  s.pointer = s.range_start;
  s.byte_count = 0;
  t.OpenProgress("Saving data from buffer to disk");
  std::uint8_t chunk[16];
  bool cancelled = false, failed = false;
  std::int64_t remaining = n;
  while (remaining > 0) {
    const unsigned c = remaining < 16 ? static_cast<unsigned>(remaining) : 16u;
    b.RBUFFERBLOCK(s.pointer, chunk, static_cast<std::int32_t>(c));
    if (exormax)
      for (unsigned i = 0; i + 1 < c; i += 2) std::swap(chunk[i], chunk[i + 1]);
    const std::uint32_t addr = static_cast<std::uint32_t>(s.pointer);
    char* p = out.Reserve(4 + 6 + 32 + 2 + 2);
    char* const start = p;
    *p++ = 'S';
    *p++ = wide ? '2' : '1';
    const unsigned count = c + (wide ? 4 : 3);
    p = hex::PutByte(p, static_cast<std::uint8_t>(count));
    unsigned sum = count + ((addr >> 8) & 0xFF) + (addr & 0xFF);
    if (wide) {
      p = hex::PutByte(p, static_cast<std::uint8_t>(addr >> 16));
      sum += (addr >> 16) & 0xFF;
    }
    p = hex::PutWord(p, static_cast<std::uint16_t>(addr));
    for (unsigned i = 0; i < c; ++i) {
      p = hex::PutByte(p, chunk[i]);
      sum += chunk[i];
    }
    p = hex::PutByte(p, static_cast<std::uint8_t>(~sum));
    s.byte_count += p - start;
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
    if (!ContinueTextSave(t, out, cancelled, failed)) break;
    s.pointer += static_cast<std::int32_t>(c);
    remaining -= c;
  }
  return EndTextSave(t, *file, out, wide ? "S804000000FB\r\n" : "S9030000FC\r\n", failed,
                     cancelled);
}

}  // namespace

TransferResult SaveMotorola(Transfer& t) {
  return SaveSRecords(t, false);
}
TransferResult SaveExormax(Transfer& t) {
  return SaveSRecords(t, true);
}

}  // namespace ks
