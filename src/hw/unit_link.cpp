/*
 * Builds and checks the identify exchange with a unit, using an 8-bit checksum that folds each
 * carry back into the low bit.
 */
#include "hw/unit_link.hpp"

namespace ks {

std::uint8_t EndAroundSum(const std::uint8_t* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += bytes[i];
    // Folding after every byte keeps the sum at or below 0xFF. For example, 0xF0 + 0x20 = 0x110
    // becomes 0x10 + 1 = 0x11.
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
  }
  return static_cast<std::uint8_t>(sum);
}

std::array<std::uint8_t, 4> IdentifyPacket() {
  std::array<std::uint8_t, 4> p{0x00, 0x10, 0x00, 0x00};
  p[3] = EndAroundSum(p.data(), 3);
  return p;
}

ReplyFault CheckIdentifyReply(const std::array<std::uint8_t, 4>& reply, std::uint8_t request_sum) {
  if (reply[0] != request_sum) return ReplyFault::Echo;
  if (reply[1] != 0x10) return ReplyFault::Marker;
  if (EndAroundSum(reply.data(), 3) != reply[3]) return ReplyFault::Checksum;
  if (reply[2] != 2 && reply[2] != 4) return ReplyFault::MemoryCode;
  return ReplyFault::None;
}

}  // namespace ks
