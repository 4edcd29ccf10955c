#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hw/lpt_arbiter.hpp"
#include "hw/port_driver.hpp"
#include "hw/port_io.hpp"

namespace ks {

// Register offsets and bits of a parallel port.
namespace lpt {
constexpr std::uint16_t kData = 0;
constexpr std::uint16_t kStatus = 1;
constexpr std::uint16_t kControl = 2;
constexpr std::uint16_t kEppAddress = 3;
constexpr std::uint16_t kExtConfigA = 0x400;
constexpr std::uint16_t kExtControl = 0x402;
constexpr std::uint8_t kDirection = 0x20;  // control bit 5: data register is input
constexpr std::uint8_t kFifoEmpty = 0x01;  // extended control
constexpr std::uint8_t kFifoFull = 0x02;
}  // namespace lpt

enum LptPortType : std::uint8_t { kPortStandard = 0, kPortBidirectional = 1, kPortEcp = 3 };

struct LptPortEntry {
  std::uint16_t Address = 0;
  std::uint8_t PortType = kPortStandard;
  std::uint8_t EcpMode = 7;
  bool Reverse = false;
  std::uint8_t SavedData = 0;
  std::uint8_t SavedControl = 0;
  std::uint8_t SavedExtControl = 0;
  std::uint8_t SavedExtConfig = 0;
  bool Saved = false;
  bool Ready = false;
  bool System = false;
};

// Mode of an ECP port from extended control bits 7..5.
std::uint8_t EcpModeOf(std::uint8_t ext_control);

// The parallel ports of the machine and their preparation for the simulator
// protocols: base-address lookup, the start-up enumeration, the echo test,
// port-type detection with saving, switching and restoring of the registers.
class LptPorts {
 public:
  static constexpr int kMaxPorts = 6;
  static constexpr int kMaxLpt = 8;
  static constexpr std::uint8_t kEchoPatterns[2] = {0x55, 0x41};
  static constexpr std::uint16_t kStandardAddresses[5] = {0x3BC, 0x378, 0x278, 0x268, 0x368};

  LptPorts(PortIo& io, PortDriver& driver) : io_(io), driver_(driver) {}

  // Port arbitration; without one every acquire fails, as when not registered.
  void SetArbiter(LptArbiter* arbiter) { arbiter_ = arbiter; }
  // "/DISABLE_LPT_DETECT": the registry then skips the driver's port claim.
  void SetDisableLptDetect(bool on) { disable_lpt_detect_ = on; }
  bool DisableLptDetect() const { return disable_lpt_detect_; }
  PortDriver& Driver() { return driver_; }

  std::uint16_t LptBaseAddress(int lpt);
  int LptNumberOf(std::uint16_t address);
  void EnumerateLptPorts();
  std::uint16_t LptPortAddress(int entry) const;
  std::string LptPortHex(int entry) const;
  std::string LptPortName(std::uint16_t address) const;
  bool RegisterEchoTest(std::uint16_t address, std::uint16_t offset);
  bool PreparePort(std::uint16_t address);
  bool RestorePort(std::uint16_t address);

  int LptPortCount() const { return count_; }
  // Entry 1..LptPortCount().
  const LptPortEntry& Entry(int entry) const { return ports_[static_cast<std::size_t>(entry - 1)]; }
  // The entry of a port address: the table's, or the one kept for an address
  // the table does not hold (the special address of a scan).
  const LptPortEntry* Find(std::uint16_t address) const;

 private:
  LptPortEntry& EntryFor(std::uint16_t address);
  bool SwitchToStandardMode(LptPortEntry& e);
  bool Acquire(std::uint16_t address) {
    return arbiter_ != nullptr && arbiter_->AcquireLptPort(address) == 0;
  }
  void Release(std::uint16_t address) {
    if (arbiter_ != nullptr) arbiter_->ReleaseLptPortByAddress(address);
  }
  std::uint8_t In(std::uint16_t a) const { return io_.PortIn(a); }
  void Out(std::uint16_t a, std::uint8_t v) const { io_.PortOut(a, v); }

  PortIo& io_;
  PortDriver& driver_;
  LptArbiter* arbiter_ = nullptr;
  bool disable_lpt_detect_ = false;
  std::array<LptPortEntry, kMaxPorts> ports_{};
  int count_ = 0;
  LptPortEntry extra_{};
  std::array<std::uint16_t, kMaxLpt> base_cache_{};
  bool base_cache_filled_ = false;
};

}  // namespace ks
