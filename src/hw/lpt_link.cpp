/*
 * Talks to one unit through a parallel port's data, status (base+1) and control (base+2)
 * registers. Open sets the channel's select bit and Close clears it. Send writes packet bytes with
 * a strobe and waits for the unit's handshake, and ReceiveReply clocks in a 32-bit reply by
 * flipping select. Identify chains the two and checks the reply. The other calls use base_ and
 * channel_, which Open hands to Bind.
 */
#include "hw/lpt_link.hpp"

#include <tuple>
#include <utility>

#include "common/progress.hpp"
#include "common/wait.hpp"
#include "hw/port_io.hpp"
#include "hw/tick_deadline.hpp"
#include "sim/sim_records.hpp"

namespace ks {
namespace {

// Channel lines: select bit in the control register, the clock/ready and
// data/acknowledge bits in the status register.
struct ChannelBits {
  std::uint8_t select, clock, data;
  bool invert;  // the status is complemented before its clock bit is tested
};
constexpr ChannelBits Bits(int channel) {
  return channel == 2 ? ChannelBits{0x01, 0x40, 0x10, true} : ChannelBits{0x08, 0x80, 0x08, false};
}

constexpr std::uint32_t kByteReadyMs = 500;
constexpr std::uint32_t kReplyBitMs = 200;

// A missing ready or a refused byte may be sent again; a refused checksum fails.
SendOutcome Outcome(LptSend r) {
  switch (r) {
    case LptSend::Ok: return SendOutcome::Ok;
    case LptSend::NoReady:
    case LptSend::ByteRefused: return SendOutcome::Repeat;
    case LptSend::ChecksumRefused: break;
  }
  return SendOutcome::Failed;
}

}  // namespace

std::uint8_t LptLink::In(std::uint16_t a) const {
  return ctx_.io.PortIn(a);
}
void LptLink::Out(std::uint16_t a, std::uint8_t v) const {
  ctx_.io.PortOut(a, v);
}
void LptLink::WaitMs(std::uint32_t ms) {
  ks::WaitMs(ctx_.clock, ctx_.pump, ms);
}

bool LptLink::Open(const presenttype& unit) {
  Bind(unit.Port.LptAddress, unit.Channel);
  Out(base_ + 2, In(base_ + 2) | Bits(channel_).select);
  return true;
}

void LptLink::Close() {
  Out(base_ + 2, In(base_ + 2) & ~Bits(channel_).select);
}

SendOutcome LptLink::SendPacket(const std::uint8_t* bytes, int length) {
  return Outcome(Send(bytes, length));
}

LptSend LptLink::Send(const std::uint8_t* bytes, int length) {
  const ChannelBits ch = Bits(channel_);
  const std::uint16_t base = base_;
  const std::uint8_t c = In(base + 2);
  auto status = [&] {
    const std::uint8_t raw = In(base + 1);
    return std::pair<std::uint8_t, std::uint8_t>(raw,
                                                 ch.invert ? static_cast<std::uint8_t>(~raw) : raw);
  };
  for (int i = 0; i < length; ++i) {
    Out(base, bytes[i]);
    // Each byte is strobed by setting control bit 0x02, written twice, then clearing it; the 500
    // ms ready timeout counts from here.
    Out(base + 2, c | 0x02);
    Out(base + 2, c | 0x02);
    Out(base + 2, c & ~0x02);
    const std::uint32_t strobe = ctx_.clock.Ticks();
    auto [raw, tested] = status();
    if ((tested & ch.clock) == 0)
      for (int k = 0; k < 5; ++k) In(base + 2);
    while ((tested & ch.clock) != 0) {
      if (TicksSince(strobe, ctx_.clock.Ticks()) >= kByteReadyMs) return LptSend::NoReady;
      std::tie(raw, tested) = status();
    }
    // A low data bit refuses any byte but the last. That refusal is answered with 0xFF and one
    // more strobe. The last byte is judged after the loop by a fresh status read.
    if ((raw & ch.data) == 0 && i != length - 1) {
      Out(base, 0xFF);
      Out(base + 2, c | 0x02);
      Out(base + 2, c & ~0x02);
      return LptSend::ByteRefused;
    }
    // A pending cancel stops the packet after this byte and still reports Ok.
    if (ctx_.progress.Pointers().cancel) return LptSend::Ok;
  }
  return (In(base + 1) & ch.data) == 0 ? LptSend::ChecksumRefused : LptSend::Ok;
}

bool LptLink::ReceiveReply() {
  const ChannelBits ch = Bits(channel_);
  const std::uint16_t base = base_;
  const int channel = channel_;
  reply_ = {};
  std::uint8_t control = In(base + 2) | 0x02 | ch.select;
  Out(base + 2, control);
  auto clock_bit = [&]() -> int {
    const std::uint8_t s = In(base + 1);
    // Channel 2's clock bit 0x40 reads as 1 when clear, matching its invert flag; channel 1's 0x80
    // is taken as is.
    return channel == 2 ? ((s & 0x40) == 0 ? 1 : 0) : ((s & 0x80) != 0 ? 1 : 0);
  };
  int expected = 1;
  bool ok = true;
  // For each bit, this waits up to 200 ms for the clock to leave the expected level, which starts
  // at 1. It keeps the last of 20 status reads, then flips select. Bits fill least significant
  // first: bit 10 sets reply_[1] bit 2.
  for (int bit = 0; bit < 32 && ok; ++bit) {
    const std::uint32_t start = ctx_.clock.Ticks();
    while (clock_bit() == expected) {
      if (TicksSince(start, ctx_.clock.Ticks()) >= kReplyBitMs) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
    expected ^= 1;
    std::uint8_t s = 0;
    for (int k = 0; k < 20; ++k) s = In(base + 1);
    if ((s & ch.data) != 0)
      reply_[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
    control ^= ch.select;
    Out(base + 2, control);
  }
  // Bit 0x02 is cleared here even after a timeout.
  Out(base + 2, control & ~0x02);
  return ok;
}

bool LptLink::Identify() {
  const std::array<std::uint8_t, 4> request = IdentifyPacket();
  const LptSend r = Send(request.data(), 4);
  if (r != LptSend::Ok) {
    // A refused checksum gives 2 and any other send failure 1. A reply timeout gives 3 and reply
    // faults give 4 to 7. The reported size is stored only on success.
    identify_error_ = r == LptSend::ChecksumRefused ? 2 : 1;
    return false;
  }
  if (!ReceiveReply()) {
    identify_error_ = 3;
    return false;
  }
  switch (CheckIdentifyReply(reply_, request[3])) {
    case ReplyFault::Echo: identify_error_ = 4; return false;
    case ReplyFault::Marker: identify_error_ = 6; return false;
    case ReplyFault::Checksum: identify_error_ = 7; return false;
    case ReplyFault::MemoryCode: identify_error_ = 5; return false;
    case ReplyFault::None: break;
  }
  reported_size_ = ReplyMemorySize(reply_);
  return true;
}

bool LptLink::CheckAttention() {
  const ChannelBits ch = Bits(channel_);
  CoarseDeadline deadline;
  deadline.TickDeadline(ctx_.clock, 2);
  std::uint32_t high = 0, low = 0;
  // For about two coarse ticks, reads with the data bit high and low are counted, each capped at
  // 65535. Seeing both levels returns false at once. A bit that never changes leads to a 60 ms
  // pulse on control bit 0x02, then 50 ms more, and true.
  while (!deadline.TickExpired(ctx_.clock)) {
    if ((In(base_ + 1) & ch.data) != 0) {
      if (high < 65535) ++high;
    } else if (low < 65535) {
      ++low;
    }
    if (high != 0 && low != 0) return false;  // the line is alive
  }
  const std::uint8_t c = In(base_ + 2);
  Out(base_ + 2, c | 0x02);
  WaitMs(60);
  Out(base_ + 2, c & ~0x02);
  WaitMs(50);
  return true;
}

}  // namespace ks
