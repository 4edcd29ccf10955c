#pragma once

#include <cstdint>
#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Shared pieces of the three formats with 16-bit addresses (Tektronix, MOS
// Technology, ASCII Space): placing a record without growing the buffer, and
// the saver loop.

enum class Place16 {
  kPlaced,       // all bytes written
  kStop,         // the record reached past the buffer: stop loading
  kBadAddress,   // below the negative offset: message shown, the load ends
  kBufferError,  // the buffer error flag was set (message shown)
};

// Writes `count` bytes at the record's 16-bit address, less the negative
// offset. Widens the transfer's lowest..highest to the bytes written.
Place16 PlaceRecord16(Transfer& t, std::uint32_t address, const std::uint8_t* data,
                      std::int32_t count);

// Writes one record line for `count` bytes at `address` from `p` on; returns
// the end of the line (without CR LF).
using LineFormatter = char* (*)(char* p, std::uint16_t address, const std::uint8_t* data,
                                unsigned count);

// The common saver: range check, output file, one line per `per_line` bytes,
// cancel and write checks after each line, then `end_line` (may be empty).
TransferResult SaveRecords16(Transfer& t, std::int64_t estimate, unsigned per_line,
                             LineFormatter format, std::string_view end_line);

}  // namespace ks
