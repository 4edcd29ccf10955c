/*
 * Supplies the plain functions the PortIo slots point to: inert ones that read 0 and write
 * nothing, and ones that forward to the PortDriver passed as the context.
 */
#include "hw/port_io.hpp"

#include "hw/port_driver.hpp"

namespace ks {
namespace {

std::uint8_t InertIn(void*, std::uint16_t) {
  return 0;
}
void InertOut(void*, std::uint16_t, std::uint8_t) {}

std::uint8_t DriverIn(void* context, std::uint16_t address) {
  return static_cast<PortDriver*>(context)->InPortb(address);
}
void DriverOut(void* context, std::uint16_t address, std::uint8_t value) {
  static_cast<PortDriver*>(context)->OutPortb(address, value);
}

}  // namespace

void PortIo::BindDriverCalls(PortDriver& driver) {
  Bind(DriverIn, DriverOut, &driver);
}
void PortIo::BindInert() {
  Bind(InertIn, InertOut, nullptr);
}
// Compares only the two function pointers, never the context.
bool PortIo::IsInert() const {
  return in_ == InertIn && out_ == InertOut;
}

void PortDriver::BindSlots(PortIo& io) {
  io.BindDriverCalls(*this);
}
void InertPortDriver::BindSlots(PortIo& io) {
  io.BindInert();
}

}  // namespace ks
