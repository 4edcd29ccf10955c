/*
 * A falling strobe while selected hands the data byte to ByteStrobe, which feeds the packet core
 * and starts a busy period; Step counts that period down in port accesses, then raises the clock
 * line with the data line as the verdict. countdown_ is 0 when idle, positive while busy and -1
 * when the unit is never to come ready. An armed identify reply is clocked out bit by bit on
 * select toggles once the strobe rises.
 */
#include "emu/torvan_b_unit.hpp"

namespace ks::emu {

TorvanBUnit::TorvanBUnit(int channel, std::uint32_t memory_size, Clock& clock)
    : channel_(channel == 2 ? 2 : 1),
      clock_(clock),
      select_bit_(channel_ == 1 ? 0x08 : 0x01),
      clock_pin_(channel_ == 1 ? pin::kBusy : pin::kAck),
      data_pin_(channel_ == 1 ? pin::kError : pin::kSelect),
      core_(memory_size) {}

void TorvanBUnit::UpdateLines() {
  pulled_low_ =
      static_cast<std::uint8_t>((clock_high_ ? 0 : clock_pin_) | (data_high_ ? 0 : data_pin_));
}

void TorvanBUnit::BeginBusy(bool ack) {
  clock_high_ = false;
  pending_ack_ = ack;
  countdown_ = stopped_ ? -1 : latency_;
}

// Bit k is bit k%8 of reply byte k/8; the clock line is high on even bits, so it flips with each
// bit.
void TorvanBUnit::PresentReplyBit() {
  if (reply_bit_ < 32)
    data_high_ = ((reply_[static_cast<std::size_t>(reply_bit_ / 8)] >> (reply_bit_ % 8)) & 1u) != 0;
  else
    data_high_ = true;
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
      // A strobe released while selected with no bit taken counts as an ordinary falling edge:
      // attention if held 20 ms or more, otherwise a byte.
      const bool untouched = reply_bit_ == 0;
      clock_high_ = data_high_ = true;
      countdown_ = 0;
      if (untouched && select) {
        if (TicksSince(strobe_start_, clock_.Ticks()) >= kAttentionMs)
          ResetPacket();
        else
          ByteStrobe(data);
      }
    } else if (select != prev_select_ && reply_bit_ < 32) {
      ++reply_bit_;
      countdown_ = latency_;
    }
  } else if (strobe && !prev_strobe_) {
    strobe_start_ = clock_.Ticks();
    // A reply starts only on the rising strobe that follows an accepted identify, while selected.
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

  // A countdown of -1 never reaches zero, so a stopped, silent or dropping unit stays busy.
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
  if (!select && !replying_ && countdown_ == 0)
    pulled_low_ = 0;
  else
    UpdateLines();
}

void TorvanBUnit::ByteStrobe(std::uint8_t byte) {
  // Any new byte discards a reply not yet sent.
  reply_armed_ = false;
  last_byte_ms_ = clock_.Ticks();
  if (bytes_received_++ == 0) first_byte_ms_ = last_byte_ms_;
  if (await_abort_) {
    // The filler byte that follows a refusal.
    await_abort_ = false;
    BeginBusy(true);
    return;
  }
  const int index = core_.Received();
  if (index == refuse_index_ && refuse_times_ > 0) {
    if (--refuse_times_ == 0) refuse_index_ = -1;
    const int expected = index == 0 ? (byte == 0 ? 4 : byte + 4) : core_.Expected();
    ++injected_refusals_;
    ResetPacket();
    BeginBusy(false);
    // If the refused byte was not the packet's last, the host's next byte is a filler,
    // acknowledged without being fed to the core.
    await_abort_ = index + 1 < expected;
    return;
  }
  // Packets the core has finished; the one now arriving is number complete + 1 in the fault plan.
  const std::uint64_t complete = core_.PacketsAccepted() + core_.PacketsRefused();
  if (faults_.Silent(complete)) {
    BeginBusy(true);
    countdown_ = -1;
    return;
  }
  if (core_.InPacket() && index + 1 == core_.Expected() && faults_.Refuses(complete + 1))
    core_.RefuseChecksum(1);
  switch (core_.Feed(byte)) {
    case TorvanBCore::Verdict::More: BeginBusy(true); return;
    case TorvanBCore::Verdict::Accepted:
      BeginBusy(true);
      NotePacket(faults_.Drops(complete + 1));
      // A dropped packet is carried out but left unanswered: the unit never comes ready and any
      // identify reply is discarded.
      if (faults_.Drops(complete + 1)) {
        countdown_ = -1;
        core_.TakeReply();
        return;
      }
      if (core_.ReplyPending()) {
        reply_ = core_.TakeReply();
        reply_armed_ = true;
      }
      return;
    case TorvanBCore::Verdict::Refused:
      BeginBusy(false);
      NotePacket(true);
      // A first byte no packet starts with: the host aborts with a filler.
      await_abort_ = index == 0 && byte > 64;
      return;
  }
}

void TorvanBUnit::NotePacket(bool failed) {
  const std::vector<std::uint8_t>& packet = core_.LastPacket();
  // A packet equal to the last failed one counts as a repeat; each new packet replaces the failed
  // record.
  if (!failed_.empty() && packet == failed_) ++repeats_;
  failed_.clear();
  if (failed) failed_ = packet;
}

UnitSummary TorvanBUnit::Summary() const {
  UnitSummary s;
  s.eprom_type = core_.EpromType();
  s.configuration = core_.Configuration();
  s.reset_on = core_.ResetOn();
  s.resets = core_.ResetChanges();
  s.line = "lpt";
  s.bytes_received = bytes_received_;
  s.packets_refused = PacketsRefused();
  s.repeats = repeats_;
  // The time from the first to the last strobed byte, in seconds.
  s.seconds = static_cast<double>(last_byte_ms_ - first_byte_ms_) / 1000.0;
  s.data_packets = core_.DataPackets();
  return s;
}

}  // namespace ks::emu
