/*
 * Turns a buffer range into a printable hex dump and hands it to a DumpWriter piece by piece: a
 * title block, a column heading, a rule, then one line for every 16 bytes or 8 words with the
 * address, the hex values and their characters. Each read sets BUFFPTR first. The first failed
 * Write stops the dump and makes it return false.
 */
#include "buffer/buffer_dump.hpp"

#include <cstdio>

#include "buffer/buffer_state.hpp"

namespace ks {

namespace {

// Upper-case and zero-padded; wider values are not cut.
std::string Hex(unsigned value, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*X", digits, value);
  return s;
}

std::string PadTo(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

char Printed(unsigned byte) {
  // Bytes 128 to 255 are printed as they are.
  return byte < 32 || byte == 127 ? '.' : static_cast<char>(byte);
}

// Control characters out, except CR and LF; an ESC takes the next one along.
std::string WithoutControls(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x1B) {
      // The skipped character may itself be a CR or LF.
      ++i;
      continue;
    }
    if (c < 32 && c != '\r' && c != '\n') continue;
    if (c == 127) continue;
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::string DumpTitleBlock(const DumpHeading& h, std::int32_t start, std::int32_t end) {
  std::string s = "\r\n" + PadTo(h.product_line, 74) + "\r\n\r\n";
  s += "From address: " + PadTo(Hex(static_cast<unsigned>(start), 6), 8);
  s += "To address: " + PadTo(Hex(static_cast<unsigned>(end), 6), 9);
  // Date and time are cut to ten characters; the filter keeps the block's own CR LF pairs.
  s += "Date: " + h.date.substr(0, 10) + "  Time: " + h.time.substr(0, 10) + "\r\n\r\n";
  return WithoutControls(s);
}

bool WriteBufferDump(BufferState& b, DumpWriter& out, const DumpHeading& heading,
                     std::int32_t start, std::int32_t end, TSirkaSlova width) {
  const bool bytes = width == TSirkaSlova::_8bitov;
  if (!out.Write(DumpTitleBlock(heading, start, end))) return false;
  if (!out.Write(bytes ? "Address  +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F  "
                         "0123456789ABCDEF\r\n"
                       : "Address    +0    +1    +2    +3    +4    +5    +6    +7    "
                         "0 1 2 3 4 5 6 7\r\n"))
    return false;
  if (!out.Write(std::string(74, '-') + "\r\n")) return false;

  const std::int32_t per_line = bytes ? 16 : 8;
  std::string line, text;
  // The address is 64-bit so the step past end cannot overflow; in word mode it is a word address,
  // read at byte 2a.
  for (std::int64_t first = start; first <= end; first += per_line) {
    line = Hex(static_cast<unsigned>(first), 6) + "   ";
    text.clear();
    for (std::int32_t i = 0; i < per_line; ++i) {
      const std::int64_t a = first + i;
      if (a > end) {
        // Padding keeps the character column aligned on the last, short line.
        line += bytes ? "   " : "      ";
        text += bytes ? " " : "  ";
        continue;
      }
      if (bytes) {
        b.BUFFPTR = static_cast<std::int32_t>(a);
        const unsigned v = b.RBUFFER(static_cast<std::int32_t>(a));
        line += Hex(v, 2) + " ";
        text += Printed(v);
      } else {
        b.BUFFPTR = static_cast<std::int32_t>(2 * a);
        const unsigned v = b.RBUFFERW(static_cast<std::int32_t>(2 * a));
        line += Hex(v, 4) + "  ";
        // High byte first, as the word reads.
        text += Printed(v >> 8);
        text += Printed(v & 0xFFu);
      }
    }
    line += " " + text + "\r\n";
    // An empty line after every 256 bytes.
    const std::int64_t next_byte = (first + per_line) * (bytes ? 1 : 2);
    if (next_byte % 256 == 0) line += "\r\n";
    if (!out.Write(line)) return false;
  }
  return true;
}

}  // namespace ks
