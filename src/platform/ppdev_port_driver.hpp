#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hw/port_driver.hpp"

namespace ks {

struct PpdevOptions {
  std::string dev_dir = "/dev";
  std::string proc_dir = "/proc/sys/dev/parport";
  // Reach the ECP registers (base + 0x400, + 0x402) with ioperm/inb/outb
  // while the port is claimed, where the kernel allows it.
  bool ecp_through_ioperm = true;
};

// Parallel ports through the kernel's ppdev interface: LPTn is
// <dev_dir>/parport(n-1). A port is claimed (PPCLAIM) when the registry
// acquires it, or on its first register access, and released with
// ReleaseLPTport. Register values pass through unchanged, so the port
// hardware's inversion of control bits 0, 1, 3 and status bit 7 applies just
// as with direct port instructions; the direction bit (control bit 5) goes
// through PPDATADIR. ECP registers the kernel does not let us reach read as
// 0xFF, which makes the port look standard or bidirectional.
class PpdevPortDriver final : public PortDriver {
 public:
  static constexpr int kMaxPorts = 8;

  explicit PpdevPortDriver(PpdevOptions options = {});
  ~PpdevPortDriver() override;
  PpdevPortDriver(const PpdevPortDriver&) = delete;
  PpdevPortDriver& operator=(const PpdevPortDriver&) = delete;

  // Whether any ppdev device exists.
  static bool Available(const PpdevOptions& options = {});

  bool ActivateDriver() override;
  int ReleaseDriver() override { return 1; }
  std::uint16_t GetParallelBaseAddress(int lpt) override;
  void AcquireLPTport(int lpt) override;
  int ReleaseLPTport(int lpt) override;
  std::uint8_t InPortb(std::uint16_t address) override;
  void OutPortb(std::uint16_t address, std::uint8_t value) override;

  bool Claimed(int lpt) const;

 private:
  struct Port {
    std::uint16_t base = 0;
    int fd = -1;
    bool claimed = false;
    bool ecp = false;      // ECP registers reachable
    bool refused = false;  // the last claim failed: no retry on every access
    std::uint8_t control = 0;
  };
  Port* Find(std::uint16_t address, std::uint16_t& offset);
  bool Claim(Port& p, int index);
  void Unclaim(Port& p);

  PpdevOptions options_;
  std::array<Port, kMaxPorts> ports_{};
};

}  // namespace ks
