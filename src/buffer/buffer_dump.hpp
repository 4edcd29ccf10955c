#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/hex_grid_model.hpp"

namespace ks {

class BufferState;

// Where the dump goes, piece by piece; false when a piece could not be
// written (the dump stops there).
class DumpWriter {
 public:
  virtual ~DumpWriter() = default;
  virtual bool Write(std::string_view piece) = 0;
};

// The name of the dump file in the temporary folder.
inline constexpr const char* kDumpFileName = "BUFFPRN.TXT";

struct DumpHeading {
  std::string product_line;  // the product family's text
  std::string date, time;    // short date and long time, as the system shows them
};

// The title block: product line padded to column 74, the range as six
// hexadecimal digits each, date and time (each cut to 10 characters). Control
// characters other than CR and LF are taken out, an ESC with the character
// after it.
std::string DumpTitleBlock(const DumpHeading& heading, std::int32_t start, std::int32_t end);

// Writes the dump of elements start..end of the current buffer in `width`:
// title block, column header, a line of dashes, then 16 bytes or 8 words a
// line, with an empty line after each 256 bytes. Bytes are read through
// RBUFFER, words through RBUFFERW; BUFFPTR follows the printed address.
// False when a write failed.
bool WriteBufferDump(BufferState& buffer, DumpWriter& out, const DumpHeading& heading,
                     std::int32_t start, std::int32_t end, TSirkaSlova width);

}  // namespace ks
