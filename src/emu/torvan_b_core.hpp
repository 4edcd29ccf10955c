#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ks::emu {

// 8-bit sum with end-around carry, as the units compute it over a packet.
std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::size_t n);

// The packet side of a second-generation unit, whatever line it sits on:
// assembles packets byte by byte, checks them, carries out commands and keeps
// the unit's memory. A command packet is 0x00, code, parameter, checksum; a
// data packet N (1..64), address low, address high, N bytes, checksum.
class TorvanBCore {
 public:
  explicit TorvanBCore(std::uint32_t memory_size);

  enum class Verdict { More, Accepted, Refused };
  // One received byte. More while the packet is incomplete; on its last byte
  // Accepted or Refused (wrong checksum, or a fault to inject). A first byte
  // above 64 is refused at once.
  Verdict Feed(std::uint8_t byte);
  // Drop a half-received packet (the host's attention signal, a line pause).
  void Abort() { length_ = expected_ = 0; }
  bool InPacket() const { return length_ > 0; }
  // Bytes of the current packet received so far.
  int Received() const { return length_; }
  // Length of the packet whose bytes are arriving (its first byte decides).
  int Expected() const { return expected_; }

  // Set by an accepted identify command until taken: checksum echo, 0x10,
  // memory code (2 = 256 KiB, 4 = 512 KiB), checksum of the three.
  bool ReplyPending() const { return reply_pending_; }
  std::array<std::uint8_t, 4> TakeReply() {
    reply_pending_ = false;
    return reply_;
  }
  // Checksum byte of the last complete packet.
  std::uint8_t LastChecksum() const { return last_checksum_; }
  // The last complete packet as it was received, checksum included (until
  // the next packet begins).
  std::vector<std::uint8_t> LastPacket() const {
    return {packet_.begin(), packet_.begin() + last_length_};
  }

  const std::vector<std::uint8_t>& Memory() const { return memory_; }
  std::uint32_t MemorySize() const { return static_cast<std::uint32_t>(memory_.size()); }
  int EpromType() const { return eprom_type_; }         // -1 until set
  int Configuration() const { return configuration_; }  // -1 until set
  int Segment() const { return segment_; }
  bool ResetOn() const { return reset_on_; }
  // Every change of the reset line, in order (true = switched on).
  const std::vector<bool>& ResetChanges() const { return reset_changes_; }
  std::uint64_t PacketsAccepted() const { return accepted_; }
  std::uint64_t PacketsRefused() const { return refused_; }
  std::uint64_t DataBytes() const { return data_bytes_; }
  std::uint64_t DataPackets() const { return data_packets_; }

  // Fault injection: refuse the checksum of the next `times` packets. A
  // refused packet is not carried out.
  void RefuseChecksum(int times = 1) { refuse_checksum_ = times; }

 private:
  void Execute();

  std::array<std::uint8_t, 68> packet_{};
  int length_ = 0, expected_ = 0, last_length_ = 0;
  std::array<std::uint8_t, 4> reply_{};
  bool reply_pending_ = false;
  std::uint8_t last_checksum_ = 0;
  int refuse_checksum_ = 0;

  std::vector<std::uint8_t> memory_;
  int eprom_type_ = -1, configuration_ = -1, segment_ = 0;
  bool reset_on_ = false;
  std::vector<bool> reset_changes_;
  std::uint64_t accepted_ = 0, refused_ = 0, data_bytes_ = 0, data_packets_ = 0;
};

}  // namespace ks::emu
