/*
 * Feed sizes each packet by its first byte and checks the checksum on its last; Execute then
 * applies an accepted command to the settings or a data packet to memory.
 */
#include "emu/torvan_b_core.hpp"

namespace ks::emu {

std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += bytes[i];
    // End-around carry: 0xF0 plus 0x20 is 0x110, which folds to 0x10 + 1 = 0x11.
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
  }
  return static_cast<std::uint8_t>(sum);
}

TorvanBCore::TorvanBCore(std::uint32_t memory_size)
    : memory_(memory_size == 262144 ? 262144 : 524288, 0xFF) {}

TorvanBCore::Verdict TorvanBCore::Feed(std::uint8_t byte) {
  if (length_ == 0) {
    reply_pending_ = false;
    if (byte > 64) {
      ++refused_;
      return Verdict::Refused;
    }
    // A command is 4 bytes; N data bytes plus count, two address bytes and checksum make at most
    // 68, the size of packet_.
    expected_ = byte == 0 ? 4 : byte + 4;
  }
  packet_[static_cast<std::size_t>(length_++)] = byte;
  if (length_ < expected_) return Verdict::More;

  const int n = length_;
  last_length_ = n;
  // Closing the packet first lets the next byte start a new one; last_length_ keeps it readable
  // for LastPacket.
  Abort();
  last_checksum_ = byte;
  bool ok = PacketChecksum(packet_.data(), static_cast<std::size_t>(n - 1)) == byte;
  // An injected refusal is used up only by a packet whose checksum was right.
  if (ok && refuse_checksum_ > 0) {
    --refuse_checksum_;
    ok = false;
  }
  if (!ok) {
    ++refused_;
    return Verdict::Refused;
  }
  Execute();
  return Verdict::Accepted;
}

void TorvanBCore::Execute() {
  ++accepted_;
  if (packet_[0] == 0) {
    const std::uint8_t parameter = packet_[2];
    switch (packet_[1]) {
      case 0x01: eprom_type_ = parameter; break;
      case 0x02: segment_ = parameter; break;
      case 0x04: configuration_ = parameter; break;
      case 0x08:
        if ((parameter == 0x00) != reset_on_) {
          reset_on_ = parameter == 0x00;
          reset_changes_.push_back(reset_on_);
        }
        break;
      case 0x10:
        reply_[0] = packet_[3];
        reply_[1] = 0x10;
        reply_[2] = memory_.size() == 262144 ? 2 : 4;
        reply_[3] = PacketChecksum(reply_.data(), 3);
        reply_pending_ = true;
        break;
      default: break;
    }
    return;
  }
  const std::size_t n = packet_[0];
  const std::size_t base =
      (static_cast<std::size_t>(segment_ >> 4) << 16) | packet_[1] | (std::size_t{packet_[2]} << 8);
  for (std::size_t i = 0; i < n; ++i) memory_[(base + i) % memory_.size()] = packet_[3 + i];
  data_bytes_ += n;
  ++data_packets_;
}

}  // namespace ks::emu
