/*
 * Reads, checks and writes Intel HEX text records. ValidateIntelHexLine is the recognition test,
 * and DecodeIntelHexLine turns one line into a record for the shared text load loop.
 * PrepareIntelHexLoad runs before that loop: it asks for a segment and pre-scans the file for its
 * segment records. SaveIntelHex writes an upper-address (04) record, then 16-byte data records
 * that never cross a 64 KiB boundary, with a new 04 record at each boundary and the end record
 * last.
 */
#include "files/intel_hex.hpp"

#include <algorithm>

#include "files/hex_digits.hpp"
#include "files/text_reader.hpp"

namespace ks {
namespace {

// Sum of the byte pairs of `line` from position 1 up to (not including) `end`.
unsigned PairSum(std::string_view line, std::size_t end) {
  // Position 0 is the colon, so pairs start at 1; with `end` 9 this sums the count, both address
  // bytes and the type.
  unsigned sum = 0;
  for (std::size_t i = 1; i + 2 <= end; i += 2) sum += hex::Byte(line, i);
  return sum;
}

bool ChecksumMatches(std::string_view line, std::size_t data_end) {
  // The checksum is always read from the last two characters, whatever `data_end` is; the line is
  // good when all bytes including it add up to 0 modulo 256. For ":00000001FF", 1 + 0xFF = 0x100
  // passes.
  const unsigned sum = PairSum(line, data_end) + hex::Byte(line, line.size() - 2);
  return (sum & 0xFF) == 0;
}

// Number of whole data pairs between position 9 and the checksum.
std::size_t DataPairs(std::string_view line) {
  // Colon, count, address and type take 9 characters and the checksum 2 more, so 11 is a record
  // without data. A 43-character line holds 16 pairs; an unpaired digit is dropped by the
  // division.
  return line.size() >= 11 ? (line.size() - 11) / 2 : 0;
}

// Interactive relocation: the user's segment and the pre-scan of the file.
struct Relocation {
  bool active = false;
  std::uint16_t new_segment = 0;
  std::int32_t offset = 0;
};

void PreScan(Transfer& t, Relocation& r) {
  // Opens the file apart from the load; when that fails, or the first line lacks the colon, `r`
  // stays inactive.
  int error = 0;
  auto file = t.sv.fs.OpenRead(t.state.file_name, error);
  if (!file) return;
  TextReader reader(std::move(file));
  std::string_view line;
  if (!reader.NextLine(line) || line.empty() || line[0] != ':') return;
  std::uint32_t lowest = 0xFFFF;
  bool first_is_data = line.size() >= 9 && line.substr(7, 2) == "00";
  // A data record before any segment record lies in segment 0, so the lowest segment becomes 0;
  // that line holds no segment and is not scanned again.
  if (first_is_data) lowest = 0;
  if (!first_is_data) {
    // The scan restarts at the first line.
    auto again = t.sv.fs.OpenRead(t.state.file_name, error);
    if (!again) return;
    reader = TextReader(std::move(again));
  }
  // Scanning stops at the first empty or colon-less line; only type 02 records with four hex
  // digits count, and their checksums are not checked here.
  while (reader.NextLine(line)) {
    if (line.empty() || line[0] != ':') break;
    if (line.size() >= 13 && line.substr(7, 2) == "02" && hex::AllDigits(line.substr(9, 4))) {
      r.active = true;
      lowest = std::min(lowest, hex::Value(line, 9, 4));
    }
  }
  // Segments 0x1000 and 0x2000 with a new segment of 0x3000 give -0x2000; a file that starts with
  // data gives minus the new segment.
  r.offset = static_cast<std::int32_t>(lowest) - r.new_segment;
}

}  // namespace

bool ValidateIntelHexLine(std::string_view line, bool& end_record) {
  end_record = false;
  if (line.empty()) return true;
  if (line.size() <= 10 || line[0] != ':' || !hex::AllDigits(line.substr(1))) return false;
  const std::uint8_t count = hex::Byte(line, 1);
  const std::uint8_t type = hex::Byte(line, 7);
  const std::size_t n = line.size();
  switch (type) {
    // Data records must match their count exactly, and n > 12 rules out a count of 0 (11
    // characters).
    case 0: return n > 12 && n == 2u * count + 11 && ChecksumMatches(line, n - 2);
    case 1:
      // An end record's count and length are not checked, only its sum.
      if (!ChecksumMatches(line, 9 + 2 * DataPairs(line))) return false;
      end_record = true;
      return true;
    case 3:
    case 5: return n == 19 && ChecksumMatches(line, n - 2);
    case 2:
    case 4: return n == 15 && ChecksumMatches(line, n - 2);
    default: return false;
  }
}

void PrepareIntelHexLoad(Transfer& t, TextLoadContext& ctx) {
  // Nothing changes for non-interactive loads, without a prompt, when the user cancels, or when
  // the file has no segment records.
  if (!t.options.IntelHexInteractive || t.sv.segment_prompt == nullptr) return;
  Relocation reloc;
  std::uint16_t seg = 0;
  if (!t.sv.segment_prompt->AskNewSegment(seg)) return;
  reloc.new_segment = seg;
  PreScan(t, reloc);
  if (!reloc.active) return;
  // A new segment of 0x3000 starts the load at 0x30000; the offset is handed on in `ctx`.
  ctx.base = std::int64_t{reloc.new_segment} * 16;
  ctx.segment_offset = reloc.offset;
}

LineRecord DecodeIntelHexLine(std::string_view line, std::uint8_t* record) {
  const std::size_t n = line.size();
  std::size_t decoded = 0;
  unsigned sum = 0;  // of all decoded pairs
  // `record` receives every decoded pair, (n - 1) / 2 bytes: count, address high and low, type,
  // then data and checksum, so the caller's buffer must hold that many. Any non-digit, an unpaired
  // last digit included, gives an empty record.
  if (n < 11 || line[0] != ':' || !hex::DecodePairs(line, 1, record, decoded, sum)) return {};
  const std::uint8_t count = record[0];
  const std::uint16_t offset = static_cast<std::uint16_t>(record[1] << 8 | record[2]);
  switch (record[3]) {
    case 0: {
      const std::size_t pairs = DataPairs(line);
      bool ok = n >= 13 && pairs == count;
      if (ok && n % 2 == 1) {
        // Even number of digits after ":": the last pair is the checksum.
        ok = (sum & 0xFF) == 0;
      } else if (ok) {
        ok = ChecksumMatches(line, 9 + 2 * pairs);
      }
      // The data pairs start at position 9 either way: record[4] on.
      if (!ok) return {};
      // The data point into the caller's buffer, so they hold only until the next line is decoded
      // into it.
      return {LineRecord::kData, offset, count, record + 4};
    }
    case 1:
      if (!ChecksumMatches(line, 9 + 2 * DataPairs(line))) return {};
      return {LineRecord::kEnd};
    case 2:
      if (n != 15 || !ChecksumMatches(line, 13)) return {};
      return {LineRecord::kSegment, hex::Value(line, 9, 4)};
    // Start addresses (segment:offset, linear) as compilers write them
    // after the data; they place nothing.
    case 3:
    case 5: {
      // Longer than 19 characters is invalid, and a shorter record with a good checksum places
      // nothing. Only a full record gives the 32-bit start address, flagged 1 for type 03 and 0
      // for 05.
      if (n > 19 || !ChecksumMatches(line, 9 + 2 * DataPairs(line))) return {};
      if (n != 19) return {LineRecord::kNoData};
      return {LineRecord::kStart, hex::Value(line, 9, 8), record[3] == 3 ? 1 : 0};
    }
    // An upper address beyond the largest buffer is taken like any other:
    // its data are left out unless the negative offset brings them in (flash
    // at 0x08000000 is common).
    case 4:
      if (n != 15 || !ChecksumMatches(line, 13)) return {};
      // An upper address of 0800 gives a base of 0x08000000.
      return {LineRecord::kBase, std::int64_t{hex::Value(line, 9, 4)} * 65536};
    default: return {};
  }
}

TransferResult SaveIntelHex(Transfer& t) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  const std::int64_t n = std::int64_t{s.range_end} - s.range_start + 1;
  const std::int64_t estimate = ((n / 32) + 1) * 77 + 11 + ((n / 65536) + 1) * 15;
  auto file = PrepareOutputFile(t, estimate, true);
  if (!file) return kTransferFailed;
  OutputWriter out(*file);

  std::uint16_t upper = static_cast<std::uint16_t>(s.range_start / 65536);
  std::uint32_t low = static_cast<std::uint32_t>(s.range_start % 65536);
  s.pointer = s.range_start;
  auto put_upper = [&] {
    // 9 characters of head, 4 of address, 2 of checksum, CR and LF; for upper 1 the sum is 7 and
    // the line is ":020000040001F9".
    char* p = out.Reserve(17);
    static constexpr char kHead[] = ":02000004";
    std::copy(kHead, kHead + 9, p);
    p = hex::PutWord(p + 9, upper);
    const unsigned sum = 0x02 + 0x04 + (upper >> 8) + (upper & 0xFF);
    p = hex::PutByte(p, static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
    s.byte_count += 15;
  };
  s.byte_count = 0;
  put_upper();
  // The first 04 record is flushed before the progress window opens; if that fails, the output is
  // finished and the save fails.
  if (!out.Flush()) {
    FinishOutput(t, *file, out, true, false);
    return kTransferFailed;
  }
  t.pointers.file_size = estimate;
  t.OpenProgress("Saving data from buffer to disk");
  s.byte_count = 0;

  std::uint8_t chunk[16];
  bool cancelled = false, failed = false;
  // One data record of `count` bytes of `chunk` from `from`, at `low`.
  auto put_record = [&](const std::uint8_t* bytes, unsigned count) {
    char* p = out.Reserve(11 + 2 * 16 + 2);
    char* const start = p;
    *p++ = ':';
    p = hex::PutByte(p, static_cast<std::uint8_t>(count));
    p = hex::PutWord(p, static_cast<std::uint16_t>(low));
    *p++ = '0';
    *p++ = '0';
    unsigned sum = count + (low >> 8) + (low & 0xFF);
    for (unsigned i = 0; i < count; ++i) {
      p = hex::PutByte(p, bytes[i]);
      sum += bytes[i];
    }
    p = hex::PutByte(p, static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    s.byte_count += p - start;
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
    low = (low + count) % 65536;
    s.pointer += static_cast<std::int32_t>(count);
  };
  std::int64_t remaining = n;
  while (remaining > 0) {
    const unsigned c = remaining < 16 ? static_cast<unsigned>(remaining) : 16u;
    b.RBUFFERBLOCK(s.pointer, chunk, static_cast<std::int32_t>(c));
    // At low 0xFFF8 with 16 bytes, 8 go at 0xFFF8, low wraps to 0, upper rises, a 04 record
    // follows and the other 8 go at 0x0000. When the bytes end exactly at the boundary, the 04
    // record is still written and no second record follows.
    if (low + c < 0x10000) {
      put_record(chunk, c);
    } else {
      const unsigned head = 0x10000 - low;
      put_record(chunk, head);
      ++upper;
      put_upper();
      if (c > head) put_record(chunk + head, c - head);
    }
    remaining -= c;
    if (!ContinueTextSave(t, out, cancelled, failed)) break;
  }
  return EndTextSave(t, *file, out, ":00000001FF\r\n", failed, cancelled);
}

}  // namespace ks
