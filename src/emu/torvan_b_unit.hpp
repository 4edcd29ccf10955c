#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/clock.hpp"
#include "emu/fault_plan.hpp"
#include "emu/torvan_b_core.hpp"
#include "emu/virtual_unit.hpp"

namespace ks::emu {

// 8-bit sum with end-around carry, as the units compute it over a packet.
inline std::uint8_t UnitChecksum(const std::uint8_t* bytes, std::size_t n) {
  return PacketChecksum(bytes, n);
}

// Second-generation unit on channel 1 or 2 of a parallel port.
//
// Lines (channel 1 / channel 2): select = control bit 3 / bit 0; byte strobe =
// control bit 1 (common); clock/ready = BUSY / ACK; data/acknowledge = ERROR /
// SELECT. A byte is taken on the falling edge of the strobe while selected;
// the unit then holds its clock line low for a few port accesses and comes
// back ready with the data line high (accepted) or low (refused). A strobe
// held for 20 ms or more is the host's attention pulse: the unit drops any
// half-received packet. After an accepted identify command, raising the
// strobe line (and holding it) starts the reply: 32 bits, least significant
// bit of byte 0 first, one per toggle of the select bit, the clock line
// changing level with each bit.
class TorvanBUnit final : public VirtualUnit {
 public:
  TorvanBUnit(int channel, std::uint32_t memory_size, Clock& clock);

  void Step(std::uint8_t data, std::uint8_t control) override;
  std::uint8_t PulledLow() const override { return pulled_low_; }

  // What the unit has been told.
  char Model() const override { return 'B'; }
  const std::vector<std::uint8_t>& Memory() const override { return core_.Memory(); }
  UnitSummary Summary() const override;
  // Packets received again right after they were refused or went unanswered.
  std::uint64_t Repeats() const { return repeats_; }
  std::uint32_t MemorySize() const { return core_.MemorySize(); }
  int EpromType() const { return core_.EpromType(); }          // -1 until set
  int Configuration() const { return core_.Configuration(); }  // -1 until set
  int Segment() const { return core_.Segment(); }
  bool ResetOn() const { return core_.ResetOn(); }
  const std::vector<bool>& ResetChanges() const { return core_.ResetChanges(); }
  std::uint64_t PacketsAccepted() const { return core_.PacketsAccepted(); }
  std::uint64_t PacketsRefused() const { return core_.PacketsRefused() + injected_refusals_; }
  int Channel() const { return channel_; }

  // Fault injection. Byte `index` of the next `times` packets is refused
  // (index 0 = first byte; the last byte is the checksum).
  void RefuseByte(int index, int times = 1) {
    refuse_index_ = index;
    refuse_times_ = times;
  }
  // The next `times` packets are refused at their checksum.
  void RefuseChecksum(int times = 1) { core_.RefuseChecksum(times); }
  // Faults by packet number (counted from the unit's first complete packet):
  // a refused packet is not carried out and is answered with a low data
  // line; a dropped packet is carried out but the unit does not come ready
  // after it; once silent, the unit never comes ready again.
  void SetFaults(FaultPlan plan) { faults_ = std::move(plan); }
  // From the next strobe on the unit never becomes ready again (and sends no reply).
  void StopAnswering(bool on = true) { stopped_ = on; }
  // Port accesses the unit stays busy after each byte (at least 1).
  void SetLatency(int accesses) { latency_ = accesses < 1 ? 1 : accesses; }

  static constexpr std::uint32_t kAttentionMs = 20;

 private:
  void ByteStrobe(std::uint8_t byte);
  void BeginBusy(bool ack);
  void ResetPacket() { core_.Abort(); }
  void UpdateLines();
  void PresentReplyBit();

  int channel_;
  Clock& clock_;
  std::uint8_t select_bit_, clock_pin_, data_pin_;
  std::uint8_t pulled_low_ = 0;

  bool prev_strobe_ = false, prev_select_ = false;
  std::uint32_t strobe_start_ = 0;

  bool clock_high_ = true, data_high_ = true;
  int countdown_ = 0;
  bool pending_ack_ = true;
  int latency_ = 2;

  TorvanBCore core_;
  bool await_abort_ = false;

  std::array<std::uint8_t, 4> reply_{};
  bool reply_armed_ = false, replying_ = false;
  int reply_bit_ = 0;

  int refuse_index_ = -1, refuse_times_ = 0;
  std::uint64_t injected_refusals_ = 0;
  bool stopped_ = false;
  FaultPlan faults_;
  // For the summary: bytes strobed in, their first and last time, and the
  // last packet refused or left unanswered (its repetition is counted).
  std::uint64_t bytes_received_ = 0, repeats_ = 0;
  std::uint32_t first_byte_ms_ = 0, last_byte_ms_ = 0;
  std::vector<std::uint8_t> failed_;
  void NotePacket(bool failed);
};

}  // namespace ks::emu
