#pragma once

#include <cstdint>

#include "files/transfer.hpp"

namespace ks {

// Writes one record's bytes through WBUFFER, each followed by PumpMessages.
// Returns false when the buffer error flag was set by a write (after its
// message was shown).
inline bool PlaceBytes(Transfer& t, std::int32_t address, const std::uint8_t* data,
                       std::int32_t count) {
  BufferState& b = t.buffer();
  ProgressService& progress = t.sv.progress;
  for (std::int32_t i = 0; i < count; ++i) {
    b.WBUFFER(address + i, data[i]);
    progress.PumpMessages();
    if (b.BUFFERR != kBuffOk) [[unlikely]] {
      b.REPORTBUFFERR();
      return false;
    }
  }
  t.state.pointer = address + count;
  return true;
}

}  // namespace ks
