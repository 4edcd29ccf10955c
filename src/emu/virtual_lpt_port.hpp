#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "emu/virtual_unit.hpp"

namespace ks::emu {

enum class PortKind : std::uint8_t {
  kStandard,       // output-only data register
  kBidirectional,  // direction bit makes the data register read the lines
  kEcp,            // extended control at base + 0x402 with mode and FIFO bits
  kEcpMirror,      // decodes ten address bits: base + 0x400.. aliases base..
  kEchoStatus,     // not a port: the status register keeps what is written
};

// One virtual parallel port: its registers and up to two units (channel 1, 2).
// Offsets are relative to the base address (0..7 and 0x400..0x407).
class VirtualLptPort {
 public:
  VirtualLptPort(std::uint16_t base, PortKind kind);

  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);

  void Attach(int channel, std::unique_ptr<VirtualUnit> unit);
  VirtualUnit* Unit(int channel) const { return units_[channel == 2 ? 1 : 0].get(); }

  std::uint16_t Base() const { return base_; }
  PortKind Kind() const { return kind_; }
  std::uint8_t Data() const { return data_; }
  std::uint8_t Control() const { return control_; }
  std::uint8_t ExtControl() const { return ext_control_; }
  std::uint8_t ExtConfig() const { return ext_config_; }
  // The status register as the port reads it now (without a unit step).
  std::uint8_t Status() const;

  // Sets registers directly (a port found in some state at start-up).
  void Preset(std::uint8_t data, std::uint8_t control, std::uint8_t ext_control);

 private:
  void StepUnits();
  bool Reversed() const;

  std::uint16_t base_;
  PortKind kind_;
  std::uint8_t data_ = 0x00;
  std::uint8_t control_ = 0x0C;
  std::uint8_t ext_control_ = 0x14;  // mode 000, no interrupts
  std::uint8_t ext_config_ = 0x10;
  std::uint8_t status_latch_ = 0x7F;
  std::uint8_t epp_address_ = 0;
  std::array<std::unique_ptr<VirtualUnit>, 2> units_;
};

}  // namespace ks::emu
