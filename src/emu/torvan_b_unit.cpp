#include "emu/torvan_b_unit.hpp"

namespace ks::emu {

std::uint8_t UnitChecksum(const std::uint8_t* bytes, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += bytes[i];
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
  }
  return static_cast<std::uint8_t>(sum);
}

TorvanBUnit::TorvanBUnit(int channel, std::uint32_t memory_size, Clock& clock)
    : channel_(channel == 2 ? 2 : 1),
      clock_(clock),
      select_bit_(channel_ == 1 ? 0x08 : 0x01),
      clock_pin_(channel_ == 1 ? pin::kBusy : pin::kAck),
      data_pin_(channel_ == 1 ? pin::kError : pin::kSelect),
      memory_(memory_size == 262144 ? 262144 : 524288, 0xFF) {}

void TorvanBUnit::UpdateLines() {
  pulled_low_ = static_cast<std::uint8_t>((clock_high_ ? 0 : clock_pin_) | (data_high_ ? 0 : data_pin_));
}

void TorvanBUnit::BeginBusy(bool ack) {
  clock_high_ = false;
  pending_ack_ = ack;
  countdown_ = stopped_ ? -1 : latency_;
}

void TorvanBUnit::PresentReplyBit() {
  if (reply_bit_ < 32) data_high_ = ((reply_[static_cast<std::size_t>(reply_bit_ / 8)] >> (reply_bit_ % 8)) & 1u) != 0;
  else data_high_ = true;
  clock_high_ = (reply_bit_ % 2) == 0;
}

void TorvanBUnit::Step(std::uint8_t data, std::uint8_t control) {
  const bool strobe = (control & 0x02) != 0;
  const bool select = (control & select_bit_) != 0;

  if (replying_) {
    if (!strobe) {
      // The host lowered the strobe line: the reply is over. Without any bit
      // taken it was an ordinary strobe after all.
      replying_ = false;
      const bool untouched = reply_bit_ == 0;
      clock_high_ = data_high_ = true;
      countdown_ = 0;
      if (untouched && select) {
        if (TicksSince(strobe_start_, clock_.Ticks()) >= kAttentionMs) ResetPacket();
        else ByteStrobe(data);
      }
    } else if (select != prev_select_ && reply_bit_ < 32) {
      ++reply_bit_;
      countdown_ = latency_;
    }
  } else if (strobe && !prev_strobe_) {
    strobe_start_ = clock_.Ticks();
    if (reply_armed_ && select && !stopped_) {
      reply_armed_ = false;
      replying_ = true;
      reply_bit_ = 0;
      countdown_ = 0;
      PresentReplyBit();
    }
  } else if (!strobe && prev_strobe_ && select) {
    if (TicksSince(strobe_start_, clock_.Ticks()) >= kAttentionMs) {
      // Attention: forget any half-received packet and stand ready.
      ResetPacket();
      await_abort_ = false;
      if (!stopped_) clock_high_ = data_high_ = true, countdown_ = 0;
    } else {
      ByteStrobe(data);
    }
  }

  if (countdown_ > 0 && --countdown_ == 0) {
    if (replying_) {
      PresentReplyBit();
    } else {
      clock_high_ = true;
      data_high_ = pending_ack_;
    }
  }
  prev_strobe_ = strobe;
  prev_select_ = select;
  // An unselected unit lets its lines float high, except while it replies.
  if (!select && !replying_ && countdown_ == 0) pulled_low_ = 0;
  else UpdateLines();
}

void TorvanBUnit::ByteStrobe(std::uint8_t byte) {
  reply_armed_ = false;
  if (await_abort_) {
    // The filler byte that follows a refusal.
    await_abort_ = false;
    BeginBusy(true);
    return;
  }
  if (length_ == 0) {
    if (byte == 0) expected_ = 4;
    else if (byte <= 64) expected_ = byte + 4;
    else {
      ++packets_refused_;
      await_abort_ = true;
      BeginBusy(false);
      return;
    }
  }
  const int index = length_;
  packet_[static_cast<std::size_t>(length_++)] = byte;
  const bool last = length_ == expected_;
  bool accept = true;
  if (index == refuse_index_ && refuse_times_ > 0) {
    accept = false;
    if (--refuse_times_ == 0) refuse_index_ = -1;
  }
  if (last && accept) {
    if (UnitChecksum(packet_.data(), static_cast<std::size_t>(length_ - 1)) != byte) accept = false;
    else if (refuse_checksum_times_ > 0) --refuse_checksum_times_, accept = false;
  }
  BeginBusy(accept);
  if (!accept) {
    ++packets_refused_;
    ResetPacket();
    await_abort_ = !last;
    return;
  }
  if (last) {
    Execute();
    ResetPacket();
  }
}

void TorvanBUnit::Execute() {
  ++packets_accepted_;
  if (packet_[0] == 0) {
    const std::uint8_t parameter = packet_[2];
    switch (packet_[1]) {
      case 0x01: eprom_type_ = parameter; break;
      case 0x02: segment_ = parameter; break;
      case 0x04: configuration_ = parameter; break;
      case 0x08: reset_on_ = parameter == 0x00; break;
      case 0x10:
        reply_[0] = packet_[3];
        reply_[1] = 0x10;
        reply_[2] = memory_.size() == 262144 ? 2 : 4;
        reply_[3] = UnitChecksum(reply_.data(), 3);
        reply_armed_ = true;
        break;
      default: break;
    }
    return;
  }
  const std::size_t n = packet_[0];
  const std::size_t base = (static_cast<std::size_t>(segment_ >> 4) << 16) | packet_[1] | (packet_[2] << 8);
  for (std::size_t i = 0; i < n; ++i) memory_[(base + i) % memory_.size()] = packet_[3 + i];
}

}  // namespace ks::emu
