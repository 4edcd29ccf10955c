/*
 * Drives parallel ports through ppdev device files. The constructor records a base address for
 * each parportN device that exists, and each register access maps an I/O address to a port and
 * offset through Find, which claims the port on first use. Data and status go through the ppdev
 * read and write ioctls. The control register keeps its upper bits in Port::control, and the ECP
 * registers use inb/outb when ioperm was granted at claim time. A failed claim marks the port
 * refused, so later accesses fail fast until AcquireLPTport or ReleaseLPTport clears the mark.
 */
#include "platform/ppdev_port_driver.hpp"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KS_HAVE_PORT_IO 1
#endif

#include "platform/parport_info.hpp"

namespace ks {

// A device with no address from ParportBaseAddress keeps base 0, and Find then skips it and never
// claims it.
PpdevPortDriver::PpdevPortDriver(PpdevOptions options) : options_(std::move(options)) {
  for (int i = 0; i < kMaxPorts; ++i) {
    if (access((options_.dev_dir + "/parport" + std::to_string(i)).c_str(), F_OK) == 0)
      ports_[static_cast<std::size_t>(i)].base = ParportBaseAddress(options_.proc_dir, i);
  }
}

PpdevPortDriver::~PpdevPortDriver() {
  for (Port& p : ports_) Unclaim(p);
}

bool PpdevPortDriver::Available(const PpdevOptions& options) {
  for (int i = 0; i < kMaxPorts; ++i)
    if (access((options.dev_dir + "/parport" + std::to_string(i)).c_str(), F_OK) == 0) return true;
  return false;
}

// Succeeds at the first port already open, or at the first with a base address whose device opens
// read-write. The probe descriptor is closed at once and claims nothing.
bool PpdevPortDriver::ActivateDriver() {
  for (int i = 0; i < kMaxPorts; ++i) {
    const Port& p = ports_[static_cast<std::size_t>(i)];
    if (p.fd >= 0) return true;
    if (p.base == 0) continue;
    const int fd =
        open((options_.dev_dir + "/parport" + std::to_string(i)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

std::uint16_t PpdevPortDriver::GetParallelBaseAddress(int lpt) {
  // lpt is 1-based: LPT1 is ports_[0], the device parport0.
  if (lpt < 1 || lpt > kMaxPorts) return 0;
  return ports_[static_cast<std::size_t>(lpt - 1)].base;
}

bool PpdevPortDriver::Claim(Port& p, int index) {
  if (p.claimed) return true;
  if (p.refused) return false;
  if (p.fd < 0)
    p.fd =
        open((options_.dev_dir + "/parport" + std::to_string(index)).c_str(), O_RDWR | O_CLOEXEC);
  // A device that will not open or claim is closed and marked refused, so Find stops retrying on
  // every access.
  if (p.fd < 0 || ioctl(p.fd, PPCLAIM) != 0) {
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    p.refused = true;
    return false;
  }
  p.claimed = true;
  unsigned char c = 0;
  // Seeds the saved control value with the kernel's low four bits; the upper bits stay 0 until a
  // write.
  if (ioctl(p.fd, PPRCONTROL, &c) == 0) p.control = c & 0x0F;
#ifdef KS_HAVE_PORT_IO
  // ECP access needs ioperm on 3 ports from base+0x400; without it those offsets read 0xFF and
  // writes are dropped.
  p.ecp = options_.ecp_through_ioperm && ioperm(p.base + 0x400u, 3, 1) == 0;
#endif
  return true;
}

// Gives back ioperm and the ppdev claim before closing; refused is left for the callers to set.
void PpdevPortDriver::Unclaim(Port& p) {
  if (p.fd < 0) return;
#ifdef KS_HAVE_PORT_IO
  if (p.ecp) ioperm(p.base + 0x400u, 3, 0);
#endif
  if (p.claimed) ioctl(p.fd, PPRELEASE);
  close(p.fd);
  p.fd = -1;
  p.claimed = p.ecp = false;
}

void PpdevPortDriver::AcquireLPTport(int lpt) {
  if (lpt < 1 || lpt > kMaxPorts) return;
  Port& p = ports_[static_cast<std::size_t>(lpt - 1)];
  p.refused = false;  // an explicit acquire tries again
  if (p.base != 0) Claim(p, lpt - 1);
}

// Always returns 0; clearing refused lets the next access claim again.
int PpdevPortDriver::ReleaseLPTport(int lpt) {
  if (lpt < 1 || lpt > kMaxPorts) return 0;
  Port& p = ports_[static_cast<std::size_t>(lpt - 1)];
  Unclaim(p);
  p.refused = false;
  return 0;
}

bool PpdevPortDriver::Claimed(int lpt) const {
  return lpt >= 1 && lpt <= kMaxPorts && ports_[static_cast<std::size_t>(lpt - 1)].claimed;
}

PpdevPortDriver::Port* PpdevPortDriver::Find(std::uint16_t address, std::uint16_t& offset) {
  for (int i = 0; i < kMaxPorts; ++i) {
    Port& p = ports_[static_cast<std::size_t>(i)];
    if (p.base == 0) continue;
    // The offset wraps in 16 bits, so an address below base gives a large offset outside both
    // windows. With base 0x378, address 0x37A gives offset 2 and 0x77A gives 0x402.
    offset = static_cast<std::uint16_t>(address - p.base);
    // A match on a port that cannot be claimed returns null without trying later ports.
    if (offset < 3 || (offset >= 0x400 && offset < 0x403)) return Claim(p, i) ? &p : nullptr;
  }
  return nullptr;
}

std::uint8_t PpdevPortDriver::InPortb(std::uint16_t address) {
  std::uint16_t offset = 0;
  Port* p = Find(address, offset);
  if (p == nullptr) return 0xFF;  // nothing of ours answers there
  unsigned char v = 0xFF;
  switch (offset) {
    case 0: ioctl(p->fd, PPRDATA, &v); break;
    case 1: ioctl(p->fd, PPRSTATUS, &v); break;
    case 2:
      // The kernel keeps bits 0..3; the upper bits are what was last written.
      if (ioctl(p->fd, PPRCONTROL, &v) == 0)
        v = static_cast<unsigned char>((v & 0x0F) | (p->control & 0xF0));
      break;
    default:
#ifdef KS_HAVE_PORT_IO
      // inb takes the full address, for which ioperm was granted at claim time.
      if (p->ecp) v = inb(address);
#endif
      break;
  }
  return v;
}

void PpdevPortDriver::OutPortb(std::uint16_t address, std::uint8_t value) {
  std::uint16_t offset = 0;
  Port* p = Find(address, offset);
  if (p == nullptr) return;
  unsigned char v = value;
  switch (offset) {
    case 0: ioctl(p->fd, PPWDATA, &v); break;
    case 1: break;  // the status register cannot be written through ppdev
    case 2: {
      // Only a change of bit 5 against the last written value switches the data direction.
      if ((value ^ p->control) & 0x20) {
        int reverse = (value & 0x20) != 0 ? 1 : 0;
        ioctl(p->fd, PPDATADIR, &reverse);
      }
      // The kernel takes the low four bits; the whole byte is remembered so that reads return the
      // upper bits as written.
      unsigned char low = value & 0x0F;
      ioctl(p->fd, PPWCONTROL, &low);
      p->control = value;
      break;
    }
    default:
#ifdef KS_HAVE_PORT_IO
      if (p->ecp) outb(value, address);
#endif
      break;
  }
}

}  // namespace ks
