/*
 * Models one parallel port's registers and steps its units on every register access. A read steps
 * them before it answers, and a write steps them after it stores, so the units always see the
 * latest data and control values. The status register combines what the units pull low. The port
 * kind decides which registers exist and whether the data register reads the lines.
 */
#include "emu/virtual_lpt_port.hpp"

namespace ks::emu {

VirtualLptPort::VirtualLptPort(std::uint16_t base, PortKind kind) : base_(base), kind_(kind) {}

void VirtualLptPort::Attach(int channel, std::unique_ptr<VirtualUnit> unit) {
  // Any channel number other than 2 goes to the first slot.
  units_[channel == 2 ? 1 : 0] = std::move(unit);
}

void VirtualLptPort::Preset(std::uint8_t data, std::uint8_t control, std::uint8_t ext_control) {
  data_ = data;
  control_ = control;
  ext_control_ = ext_control & 0xFC;
}

void VirtualLptPort::StepUnits() {
  for (auto& u : units_)
    if (u) u->Step(data_, control_);
}

std::uint8_t VirtualLptPort::Status() const {
  if (kind_ == PortKind::kEchoStatus) return status_latch_;
  std::uint8_t pins = 0xFF;
  for (const auto& u : units_)
    if (u) pins &= static_cast<std::uint8_t>(~u->PulledLow());
  // The pins are a wired-AND of the units' pulled-low bits, then BUSY is inverted. With no units
  // the pins read 0xFF and the register reads 0x7F.
  return static_cast<std::uint8_t>(pins ^ pin::kBusy);
}

bool VirtualLptPort::Reversed() const {
  // Control bit 0x20 is the direction bit. Every kind except the standard port honours it, and an
  // ECP port honours it only outside mode 000.
  if ((control_ & 0x20) == 0) return false;
  switch (kind_) {
    case PortKind::kStandard: return false;
    case PortKind::kEcp: return (ext_control_ >> 5) != 0;  // mode 000 forces output
    default: return true;
  }
}

std::uint8_t VirtualLptPort::Read(std::uint16_t offset) {
  // A mirror port folds 0x400..0x407 onto 0..7, so its extended registers read and write the
  // standard ones.
  if (kind_ == PortKind::kEcpMirror && offset >= 0x400)
    offset = static_cast<std::uint16_t>(offset - 0x400);
  StepUnits();
  switch (offset) {
    case 0: return Reversed() ? 0xFF : data_;  // reversed: nobody drives the lines
    case 1: return Status();
    case 2: return control_;
    case 3: return epp_address_;
    case 0x400: return kind_ == PortKind::kEcp ? ext_config_ : 0xFF;
    case 0x402:
      // The FIFO is always empty: nothing is ever queued in it here.
      return kind_ == PortKind::kEcp ? static_cast<std::uint8_t>(ext_control_ | 0x01) : 0xFF;
    default: return 0xFF;
  }
}

void VirtualLptPort::Write(std::uint16_t offset, std::uint8_t value) {
  if (kind_ == PortKind::kEcpMirror && offset >= 0x400)
    offset = static_cast<std::uint16_t>(offset - 0x400);
  switch (offset) {
    case 0: data_ = value; break;
    case 1:
      if (kind_ == PortKind::kEchoStatus) status_latch_ = value;
      break;
    case 2: control_ = value; break;
    case 3: epp_address_ = value; break;
    case 0x400:
      if (kind_ == PortKind::kEcp) ext_config_ = value;
      break;
    case 0x402:
      if (kind_ == PortKind::kEcp) ext_control_ = value & 0xFC;  // FIFO bits are read-only
      break;
    default: break;
  }
  StepUnits();
}

}  // namespace ks::emu
