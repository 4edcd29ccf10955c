/*
 * Implements the bus's port list and listed-port lookup, and the virtual driver's record of claims
 * and its binding of port I/O straight to the bus.
 */
#include "emu/virtual_lpt_bus.hpp"

#include <algorithm>

#include "hw/port_io.hpp"

namespace ks::emu {

VirtualLptPort& VirtualLptBus::AddPort(std::uint16_t base, PortKind kind, bool listed) {
  ports_.push_back(std::make_unique<VirtualLptPort>(base, kind));
  if (listed) listed_.push_back(base);
  // Clears the decode cache so that the next access searches the whole port list again.
  last_ = nullptr;
  return *ports_.back();
}

VirtualLptPort* VirtualLptBus::PortAt(std::uint16_t base) {
  for (auto& p : ports_)
    if (p->Base() == base) return p.get();
  return nullptr;
}

std::uint16_t VirtualLptBus::ListedBase(int lpt) const {
  // LPT numbers are 1-based; any number outside the listed ports gives address 0.
  if (lpt < 1 || static_cast<std::size_t>(lpt) > listed_.size()) return 0;
  return listed_[static_cast<std::size_t>(lpt - 1)];
}

void VirtualPortDriver::AcquireLPTport(int lpt) {
  // Claiming the same LPT twice records it only once; release removes every entry for it and
  // always returns 0.
  if (std::find(claimed_.begin(), claimed_.end(), lpt) == claimed_.end()) claimed_.push_back(lpt);
}

int VirtualPortDriver::ReleaseLPTport(int lpt) {
  claimed_.erase(std::remove(claimed_.begin(), claimed_.end(), lpt), claimed_.end());
  return 0;
}

namespace {
std::uint8_t BusIn(void* bus, std::uint16_t address) {
  return static_cast<VirtualLptBus*>(bus)->In(address);
}
void BusOut(void* bus, std::uint16_t address, std::uint8_t value) {
  static_cast<VirtualLptBus*>(bus)->Out(address, value);
}
}  // namespace

void VirtualPortDriver::BindSlots(PortIo& io) {
  io.Bind(BusIn, BusOut, &bus_);
}

}  // namespace ks::emu
