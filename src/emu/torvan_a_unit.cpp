/*
 * Samples the port registers on each Step: the echo line copies SELECTIN, and while the channel's
 * control line is active, edges on the data register shift address and value bits in and store
 * bytes into the 64 KiB memory.
 */
#include "emu/torvan_a_unit.hpp"

namespace ks::emu {

TorvanAUnit::TorvanAUnit(int channel)
    : channel_(channel == 2 ? 2 : 1),
      reset_bit_(channel_ == 1 ? 0x80 : 0x40),
      echo_pin_(channel_ == 1 ? pin::kAck : pin::kBusy),
      memory_(kMemorySize, 0xFF) {}

void TorvanAUnit::Step(std::uint8_t data, std::uint8_t control) {
  // Control bit 3 drives SELECTIN through an inverter: set = line low.
  pulled_low_ = (control & 0x08) != 0 ? echo_pin_ : 0;

  const bool active = channel_ == 1 ? (control & 0x04) == 0 : (control & 0x02) != 0;
  if (active) {
    if (const bool on = (data & reset_bit_) == 0; on != reset_on_) {
      reset_on_ = on;
      reset_changes_.push_back(on);
    }
    const auto rising = [&](std::uint8_t bit) {
      return (prev_data_ & bit) == 0 && (data & bit) != 0;
    };
    if (rising(0x20)) {
      // Each clock shifts right and puts the new bit at the top, so after eight clocks the first
      // bit sent is bit 0; the address bits are inverted on the way in.
      shift_high_ = static_cast<std::uint8_t>((shift_high_ >> 1) | ((data & 0x04) ? 0 : 0x80));
      shift_low_ = static_cast<std::uint8_t>((shift_low_ >> 1) | ((data & 0x02) ? 0 : 0x80));
      shift_value_ = static_cast<std::uint8_t>((shift_value_ >> 1) | ((data & 0x01) ? 0x80 : 0));
    }
    if (rising(0x10)) {
      // The high and low address bytes form a 16-bit address, which always falls inside the
      // 65536-byte memory.
      memory_[static_cast<std::size_t>(shift_high_) << 8 | shift_low_] = shift_value_;
      ++stores_;
    }
  }
  // Inactive steps still update prev_data_, so an edge made while inactive is not seen later.
  prev_data_ = data;
}

UnitSummary TorvanAUnit::Summary() const {
  UnitSummary s;
  s.reset_on = reset_on_;
  s.resets = reset_changes_;
  s.line = "lpt";
  s.bytes_received = stores_;
  return s;
}

}  // namespace ks::emu
