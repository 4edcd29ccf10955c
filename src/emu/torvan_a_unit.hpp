#pragma once

#include <cstdint>
#include <vector>

#include "emu/virtual_unit.hpp"

namespace ks::emu {

// First-generation unit on channel 1 or 2 of a parallel port. While its
// control line is active (channel 1: control bit 2 clear; channel 2: control
// bit 1 set) it takes address and data serially from data-register bits 2..0,
// clocked by a low pulse on bit 5 (least significant bit first; the address
// bits arrive inverted), stores the byte on a low pulse of bit 4, and follows
// its reset bit (channel 1: bit 7, channel 2: bit 6; clear = reset on). Its
// echo line (channel 1: ACK, channel 2: BUSY) follows the SELECTIN line,
// which is what the probe looks for.
class TorvanAUnit final : public VirtualUnit {
 public:
  static constexpr std::size_t kMemorySize = 65536;

  explicit TorvanAUnit(int channel);

  void Step(std::uint8_t data, std::uint8_t control) override;
  std::uint8_t PulledLow() const override { return pulled_low_; }

  char Model() const override { return 'A'; }
  const std::vector<std::uint8_t>& Memory() const override { return memory_; }
  UnitSummary Summary() const override;
  bool ResetOn() const { return reset_on_; }
  const std::vector<bool>& ResetChanges() const { return reset_changes_; }
  std::uint64_t BytesStored() const { return stores_; }
  int Channel() const { return channel_; }

 private:
  int channel_;
  std::uint8_t reset_bit_;
  std::uint8_t echo_pin_;
  std::uint8_t pulled_low_ = 0;
  std::uint8_t prev_data_ = 0xFF;
  std::uint8_t shift_high_ = 0, shift_low_ = 0, shift_value_ = 0;
  bool reset_on_ = false;
  std::vector<bool> reset_changes_;
  std::uint64_t stores_ = 0;
  std::vector<std::uint8_t> memory_;
};

}  // namespace ks::emu
