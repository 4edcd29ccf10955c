/*
 * Reaches ports with inb/outb. Permission is asked through ioperm lazily, for each aligned block
 * of 8 ports, the first time an address in it is used. Grants and refusals are kept in two
 * bitsets, so a refused block is never asked again, and the destructor gives back every granted
 * block. Base addresses come from the parport tree, and for LPT1 to LPT4 also from the memory
 * device. BindSlots hands PortIo plain function pointers with this driver as context.
 */
#include "platform/raw_port_driver.hpp"

#include <fcntl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KS_HAVE_PORT_IO 1
#endif

#include "hw/port_io.hpp"
#include "platform/parport_info.hpp"

namespace ks {

RawPortDriver::RawPortDriver(std::string proc_dir, std::string mem_device)
    : proc_dir_(std::move(proc_dir)), mem_device_(std::move(mem_device)) {}

RawPortDriver::~RawPortDriver() {
#ifdef KS_HAVE_PORT_IO
  // Block b covers ports b*8 to b*8+7, so b << 3 is its first port.
  for (std::size_t b = 0; b < granted_.size(); ++b)
    if (granted_[b]) ioperm(static_cast<unsigned long>(b << 3), 8, 0);
#endif
}

bool RawPortDriver::Permitted() {
#ifdef KS_HAVE_PORT_IO
  // Asking for a port and giving it back tells whether the kernel lets us.
  if (ioperm(0x80, 1, 1) != 0) return false;
  ioperm(0x80, 1, 0);
  return true;
#else
  return false;
#endif
}

bool RawPortDriver::Grant(std::size_t block) {
#ifdef KS_HAVE_PORT_IO
  if (ioperm(static_cast<unsigned long>(block << 3), 8, 1) == 0) {
    granted_[block] = true;
    return true;
  }
#endif
  denied_[block] = true;
  return false;
}

std::uint16_t RawPortDriver::GetParallelBaseAddress(int lpt) {
  if (lpt < 1 || lpt > 8) return 0;
  // The parport tree wins; the memory device is read only for LPT1 to LPT4 when the tree gives no
  // address.
  if (const std::uint16_t base = ParportBaseAddress(proc_dir_, lpt - 1); base != 0) return base;
  if (lpt > 4) return 0;
  const int fd = open(mem_device_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uint8_t words[8] = {};
  // All four 16-bit words are read at once; a short read gives 0.
  const bool ok = pread(fd, words, sizeof words, 0x408) == static_cast<ssize_t>(sizeof words);
  close(fd);
  if (!ok) return 0;
  // LPTn's word is at byte (n-1)*2, low byte first. For example, LPT2 is words[2] | words[3] << 8.
  const std::size_t i = static_cast<std::size_t>(lpt - 1) * 2;
  return static_cast<std::uint16_t>(words[i] | words[i + 1] << 8);
}

std::uint8_t RawPortDriver::InPortb(std::uint16_t address) {
#ifdef KS_HAVE_PORT_IO
  if (Allowed(address)) return inb(address);
#endif
  (void)address;
  // Reads give 0xFF for a refused block or where port instructions are not built in.
  return 0xFF;
}

void RawPortDriver::OutPortb(std::uint16_t address, std::uint8_t value) {
#ifdef KS_HAVE_PORT_IO
  if (Allowed(address)) outb(value, address);
#endif
  (void)address;
  (void)value;
}

namespace {
// Trampolines that cast the context back to the driver; PortIo calls them with the pointer given
// to Bind.
std::uint8_t RawIn(void* driver, std::uint16_t address) {
  return static_cast<RawPortDriver*>(driver)->InPortb(address);
}
void RawOut(void* driver, std::uint16_t address, std::uint8_t value) {
  static_cast<RawPortDriver*>(driver)->OutPortb(address, value);
}
}  // namespace

// RawPortDriver is final, so these calls are direct (no virtual dispatch).
void RawPortDriver::BindSlots(PortIo& io) {
  io.Bind(RawIn, RawOut, this);
}

}  // namespace ks
