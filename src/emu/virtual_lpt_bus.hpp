#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/clock.hpp"
#include "emu/virtual_lpt_port.hpp"
#include "hw/port_driver.hpp"

namespace ks::emu {

struct BusAccess {
  bool write;
  std::uint16_t address;
  std::uint8_t value;
  bool operator==(const BusAccess&) const = default;
};

// Virtual parallel ports at chosen base addresses. Addresses that no port
// decodes read 0xFF (a floating bus) and ignore writes.
class VirtualLptBus {
 public:
  explicit VirtualLptBus(Clock& clock) : clock_(clock) {}

  // `listed` ports are the ones the system reports as LPT1, LPT2, ... in the
  // order they were added; the others are only found by probing.
  VirtualLptPort& AddPort(std::uint16_t base, PortKind kind, bool listed = true);
  VirtualLptPort* PortAt(std::uint16_t base);
  std::uint16_t ListedBase(int lpt) const;
  Clock& BusClock() { return clock_; }

  std::uint8_t In(std::uint16_t address) {
    std::uint16_t offset;
    VirtualLptPort* p = Decode(address, offset);
    const std::uint8_t v = p != nullptr ? p->Read(offset) : 0xFF;
    if (trace_ != nullptr) trace_->push_back({false, address, v});
    return v;
  }
  void Out(std::uint16_t address, std::uint8_t value) {
    if (trace_ != nullptr) trace_->push_back({true, address, value});
    std::uint16_t offset;
    if (VirtualLptPort* p = Decode(address, offset)) p->Write(offset, value);
  }
  // Every port on the bus, in the order added.
  const std::vector<std::unique_ptr<VirtualLptPort>>& Ports() const { return ports_; }
  // Records every access into `trace` (nullptr stops recording).
  void SetTrace(std::vector<BusAccess>* trace) { trace_ = trace; }

 private:
  VirtualLptPort* Decode(std::uint16_t address, std::uint16_t& offset) {
    if (last_ != nullptr && Within(*last_, address, offset)) return last_;
    for (auto& p : ports_)
      if (Within(*p, address, offset)) return last_ = p.get();
    return nullptr;
  }
  static bool Within(const VirtualLptPort& p, std::uint16_t address, std::uint16_t& offset) {
    offset = static_cast<std::uint16_t>(address - p.Base());
    return offset < 8 || (offset >= 0x400 && offset < 0x408);
  }

  Clock& clock_;
  std::vector<std::unique_ptr<VirtualLptPort>> ports_;
  std::vector<std::uint16_t> listed_;
  VirtualLptPort* last_ = nullptr;
  std::vector<BusAccess>* trace_ = nullptr;
};

// The port driver over a virtual bus: always grants access, lists the bus's
// listed ports, and binds PortIn/PortOut straight to the bus.
class VirtualPortDriver final : public PortDriver {
 public:
  explicit VirtualPortDriver(VirtualLptBus& bus) : bus_(bus) {}
  // The driver keeps the bus alive for as long as it lives.
  explicit VirtualPortDriver(std::unique_ptr<VirtualLptBus> bus)
      : owned_(std::move(bus)), bus_(*owned_) {}
  bool ActivateDriver() override { return true; }
  int ReleaseDriver() override { return 1; }
  std::uint16_t GetParallelBaseAddress(int lpt) override { return bus_.ListedBase(lpt); }
  void AcquireLPTport(int lpt) override;
  int ReleaseLPTport(int lpt) override;
  std::uint8_t InPortb(std::uint16_t address) override { return bus_.In(address); }
  void OutPortb(std::uint16_t address, std::uint8_t value) override { bus_.Out(address, value); }
  void BindSlots(PortIo& io) override;

  // LPT numbers the registry currently has claimed at the driver.
  const std::vector<int>& Claimed() const { return claimed_; }
  VirtualLptBus& Bus() { return bus_; }

 private:
  std::unique_ptr<VirtualLptBus> owned_;
  VirtualLptBus& bus_;
  std::vector<int> claimed_;
};

}  // namespace ks::emu
