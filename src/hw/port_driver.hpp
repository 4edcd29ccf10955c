#pragma once

#include <cstdint>

namespace ks {

class PortIo;

// The port driver: what grants this process access to the parallel ports and
// performs single-byte register accesses on them. Implementations: ppdev,
// raw ioperm/inb/outb, the virtual LPT bus, and an inert one.
class PortDriver {
 public:
  virtual ~PortDriver() = default;
  // Nonzero (true) when the driver grants port access to this process.
  virtual bool ActivateDriver() = 0;
  // Ends the grant; 1 means success.
  virtual int ReleaseDriver() = 0;
  // Base address of LPT `lpt` (1..8); 0 (or 0xFFFF) when that port does not exist.
  virtual std::uint16_t GetParallelBaseAddress(int lpt) = 0;
  // Called by the application registry only, around its own bookkeeping.
  virtual void AcquireLPTport(int lpt) = 0;
  // 0 = released.
  virtual int ReleaseLPTport(int lpt) = 0;
  virtual std::uint8_t InPortb(std::uint16_t address) = 0;
  virtual void OutPortb(std::uint16_t address, std::uint8_t value) = 0;
  // Binds the PortIn/PortOut slots to this driver. The default goes through
  // InPortb/OutPortb; drivers with a cheaper path override it.
  virtual void BindSlots(PortIo& io);
};

// No port access: reads 0, writes nothing, grants nothing.
class InertPortDriver final : public PortDriver {
 public:
  bool ActivateDriver() override { return false; }
  int ReleaseDriver() override { return 1; }
  std::uint16_t GetParallelBaseAddress(int) override { return 0; }
  void AcquireLPTport(int) override {}
  int ReleaseLPTport(int) override { return 0; }
  std::uint8_t InPortb(std::uint16_t) override { return 0; }
  void OutPortb(std::uint16_t, std::uint8_t) override {}
  void BindSlots(PortIo& io) override;
};

}  // namespace ks
