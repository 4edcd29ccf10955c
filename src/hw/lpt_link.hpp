#pragma once

#include <cstdint>

#include "hw/unit_link.hpp"

namespace ks {

// How a packet went over a parallel channel.
enum class LptSend {
  Ok,
  NoReady,          // the unit did not come back ready in time
  ByteRefused,      // a byte before the last was refused; the packet was aborted
  ChecksumRefused,  // the last byte (the checksum) was refused
};

// A second-generation unit on channel 1 or 2 of a parallel port. Bytes go
// out with a strobe and a ready/acknowledge handshake on the channel's status
// lines; a reply comes back bit by bit, clocked by the select line.
class LptLink final : public UnitLink {
 public:
  explicit LptLink(LinkContext ctx) : ctx_(ctx) {}

  // Talk to `channel` of the port at `base` from now on, without touching
  // the port.
  void Bind(std::uint16_t base, int channel) {
    base_ = base;
    channel_ = channel;
  }
  std::uint16_t Base() const { return base_; }
  int Channel() const { return channel_; }

  bool Open(const presenttype& unit) override;
  bool Identify() override;
  SendOutcome SendPacket(const std::uint8_t* bytes, int length) override;
  bool CheckAttention() override;
  void Close() override;

  LptSend Send(const std::uint8_t* bytes, int length);
  // Reads the 32 reply bits into Reply(); false when a bit did not come in time.
  bool ReceiveReply();

 private:
  std::uint8_t In(std::uint16_t a) const;
  void Out(std::uint16_t a, std::uint8_t v) const;
  void WaitMs(std::uint32_t ms);

  LinkContext ctx_;
  std::uint16_t base_ = 0;
  int channel_ = 1;
};

}  // namespace ks
