/*
 * Holds the parts shared by the formats with 16-bit addresses. PlaceRecord16 maps one decoded
 * record into the buffer, clips it at CBSIZE and widens the transfer's lowest and highest.
 * SaveRecords16 reads the range in chunks of per_line bytes and writes one line per chunk through
 * the format's LineFormatter, followed by the optional end line.
 */
#include "files/record16.hpp"

#include <algorithm>

#include "files/record_placer.hpp"

namespace ks {

Place16 PlaceRecord16(Transfer& t, std::uint32_t address, const std::uint8_t* data,
                      std::int32_t count) {
  BufferState& b = t.buffer();
  if (t.options.NegativeOffsetOn) {
    if (std::int64_t{address} < t.options.NegativeOffset) {
      t.Warn("Bad target loading address (Press any Key...)");
      t.state.incomplete = true;
      return Place16::kBadAddress;
    }
    // The offset is subtracted and the result wrapped to 16 bits: with offset 0x8000, address
    // 0x8010 lands at 0x0010.
    address = (address - static_cast<std::uint32_t>(t.options.NegativeOffset)) & 0xFFFF;
  }
  // A record starting at or past CBSIZE places nothing, marks the load incomplete and stops it.
  if (static_cast<std::int64_t>(address) >= b.CBSIZE) {
    t.state.incomplete = true;
    return Place16::kStop;
  }
  std::int32_t len = count;
  Place16 result = Place16::kPlaced;
  // A record crossing the end is clipped: with CBSIZE 0x1000, 16 bytes at 0x0FF8 place 8 bytes and
  // stop the load.
  if (std::int64_t{address} + count > b.CBSIZE) {
    len = b.CBSIZE - static_cast<std::int32_t>(address);
    result = Place16::kStop;
    t.state.incomplete = true;
  }
  // A record with no data bytes writes nothing and leaves lowest and highest as they were.
  if (len <= 0) return result;
  if (!PlaceBytes(t, static_cast<std::int32_t>(address), data, len)) return Place16::kBufferError;
  // Records need not come in address order: keep the extremes of all of them.
  const std::int32_t first = static_cast<std::int32_t>(address), last = first + len - 1;
  if (last > t.state.highest) t.state.highest = last;
  if (first < t.state.lowest) t.state.lowest = first;
  return result;
}

TransferResult SaveRecords16(Transfer& t, std::int64_t estimate, unsigned per_line,
                             LineFormatter format, std::string_view end_line) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  // The formatters take a 16-bit address, so a range reaching 0x10000 cannot be written.
  if (s.range_end >= 0x10000) {
    t.Warn("Addresses out of range ( press any key... )");
    return kTransferFailed;
  }
  auto file = PrepareOutputFile(t, estimate, true);
  if (!file) return kTransferFailed;
  OutputWriter out(*file);
  t.pointers.file_size = estimate;
  s.pointer = s.range_start;
  s.byte_count = 0;
  t.OpenProgress("Saving data from buffer to disk");
  // per_line must not exceed 128, the size of this chunk.
  std::uint8_t chunk[128];
  bool cancelled = false, failed = false;
  std::int64_t remaining = std::int64_t{s.range_end} - s.range_start + 1;
  while (remaining > 0) {
    const unsigned c = remaining < per_line ? static_cast<unsigned>(remaining) : per_line;
    b.RBUFFERBLOCK(s.pointer, chunk, static_cast<std::int32_t>(c));
    char* p = out.Reserve(16 + 3 * per_line);
    char* const start = p;
    p = format(p, static_cast<std::uint16_t>(s.pointer), chunk, c);
    // byte_count counts the record characters without the CR LF.
    s.byte_count += p - start;
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
    // On a cancel or a write failure the loop stops before advancing, and EndTextSave receives
    // both flags.
    if (!ContinueTextSave(t, out, cancelled, failed)) break;
    s.pointer += static_cast<std::int32_t>(c);
    remaining -= c;
  }
  // A non-empty end line gets its own CR LF; an empty one writes nothing.
  const std::string closing = end_line.empty() ? std::string() : std::string(end_line) + "\r\n";
  return EndTextSave(t, *file, out, closing, failed, cancelled);
}

}  // namespace ks
