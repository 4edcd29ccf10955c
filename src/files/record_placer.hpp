#pragma once

#include <cstdint>

#include "files/transfer.hpp"

namespace ks {

// Writes `count` bytes from `address` upward through WBUFFER: at once when
// its occupant has a block function, else byte by byte until a write sets
// the buffer error. Returns the number of bytes written before an error.
inline std::int32_t WriteRun(BufferState& b, std::int32_t address, const std::uint8_t* data,
                             std::int32_t count) {
  if (b.GetWBUFFER().block != nullptr) [[likely]] {
    b.WBUFFERBLOCK(address, data, count);
    return b.BUFFERR == kBuffOk ? count : 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    b.WBUFFER(address + i, data[i]);
    if (b.BUFFERR != kBuffOk) return i;
  }
  return count;
}

// Writes one record's bytes (WriteRun), then lets PumpMessages give the
// window its turn: once per record, as a record of up to 255 bytes is placed
// in well under a microsecond. Returns false when the buffer error flag was
// set by a write (after its message was shown).
inline bool PlaceBytes(Transfer& t, std::int32_t address, const std::uint8_t* data,
                       std::int32_t count) {
  BufferState& b = t.buffer();
  WriteRun(b, address, data, count);
  t.sv.progress.PumpMessages();
  if (b.BUFFERR != kBuffOk) [[unlikely]] {
    b.REPORTBUFFERR();
    return false;
  }
  t.state.pointer = address + count;
  return true;
}

}  // namespace ks
