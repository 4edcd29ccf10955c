#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "hw/port_driver.hpp"

namespace ks {

// Direct port instructions (inb/outb) on x86, with access granted per
// 8-port block through ioperm (root or CAP_SYS_RAWIO, not under kernel
// lockdown). Ports the kernel refuses read 0xFF and ignore writes. Base
// addresses come from the kernel's parport tree, else from the BIOS data area
// (LPT1..LPT4 at 0x408) read through /dev/mem.
class RawPortDriver final : public PortDriver {
 public:
  explicit RawPortDriver(std::string proc_dir = "/proc/sys/dev/parport",
                         std::string mem_device = "/dev/mem");
  ~RawPortDriver() override;

  // Whether this process may use port instructions at all.
  static bool Permitted();

  bool ActivateDriver() override { return Permitted(); }
  int ReleaseDriver() override { return 1; }
  std::uint16_t GetParallelBaseAddress(int lpt) override;
  void AcquireLPTport(int) override {}
  int ReleaseLPTport(int) override { return 0; }
  std::uint8_t InPortb(std::uint16_t address) override;
  void OutPortb(std::uint16_t address, std::uint8_t value) override;
  void BindSlots(PortIo& io) override;

 private:
  bool Allowed(std::uint16_t address) {
    const std::size_t block = address >> 3;
    if (granted_[block]) return true;
    return !denied_[block] && Grant(block);
  }
  bool Grant(std::size_t block);

  std::string proc_dir_, mem_device_;
  std::bitset<8192> granted_, denied_;
};

}  // namespace ks
