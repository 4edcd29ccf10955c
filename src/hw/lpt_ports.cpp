/*
 * Finds the machine's parallel ports and prepares them for the simulator protocols. LptBaseAddress
 * asks the port driver for system base addresses, and EnumerateLptPorts builds a table of up to
 * six entries: system ports first, then standard addresses whose data register passes the echo
 * test. PreparePort saves a port's registers into its entry, or into the one extra entry for an
 * address outside the table. It then detects a standard, bidirectional or ECP port and switches it
 * to standard mode. RestorePort later writes the saved registers back and releases the port.
 */
#include "hw/lpt_ports.hpp"

#include <cstdio>

namespace ks {

using namespace lpt;

// Takes extended control bits 7..5 (0..7) and maps them through a fixed table. The result is
// stored as EcpMode and chooses the extra restore steps in RestorePort.
std::uint8_t EcpModeOf(std::uint8_t ext_control) {
  static constexpr std::uint8_t kMap[8] = {0, 1, 4, 3, 2, 7, 5, 6};
  return kMap[ext_control >> 5];
}

// Returns 0 for numbers outside 1..kMaxLpt and when the driver answers 0xFFFF, so callers need
// test only for 0. The query runs between ReleaseDriver and ActivateDriver, so the grant is taken
// again before returning.
std::uint16_t LptPorts::LptBaseAddress(int lpt) {
  if (lpt < 1 || lpt > kMaxLpt) return 0;
  driver_.ReleaseDriver();
  std::uint16_t address = driver_.GetParallelBaseAddress(lpt);
  driver_.ActivateDriver();
  return address == 0xFFFF ? 0 : address;
}

// The first call fills base_cache_ with all eight driver lookups, and later calls search only that
// cache. Address 0 returns 0 at once because missing LPT numbers are cached as 0 and would
// otherwise match it.
int LptPorts::LptNumberOf(std::uint16_t address) {
  if (!base_cache_filled_) {
    for (int n = 1; n <= kMaxLpt; ++n)
      base_cache_[static_cast<std::size_t>(n - 1)] = LptBaseAddress(n);
    base_cache_filled_ = true;
  }
  if (address == 0) return 0;
  for (int n = 1; n <= kMaxLpt; ++n)
    if (base_cache_[static_cast<std::size_t>(n - 1)] == address) return n;
  return 0;
}

// Starts over each time: the driver's LPT1..LPT4 come first, in that order and marked System. Each
// standard address not already listed as a system port follows, kept only when its data register
// echoes. No entries are added beyond kMaxPorts.
void LptPorts::EnumerateLptPorts() {
  count_ = 0;
  ports_ = {};
  for (int n = 1; n <= 4 && count_ < kMaxPorts; ++n) {
    const std::uint16_t a = LptBaseAddress(n);
    if (a == 0) continue;
    LptPortEntry& e = ports_[static_cast<std::size_t>(count_++)];
    e = LptPortEntry{};
    e.Address = a;
    e.System = true;
  }
  for (std::uint16_t a : kStandardAddresses) {
    if (count_ >= kMaxPorts) break;
    bool listed = false;
    for (int i = 0; i < count_; ++i)
      if (ports_[static_cast<std::size_t>(i)].System &&
          ports_[static_cast<std::size_t>(i)].Address == a)
        listed = true;
    // An address the arbiter refuses is skipped without touching its registers.
    if (listed || !Acquire(a)) continue;
    // The echo test overwrites the data register, so its value is read before the test and written
    // back after it.
    const std::uint8_t data = In(a + kData);
    if (RegisterEchoTest(a, kData)) {
      LptPortEntry& e = ports_[static_cast<std::size_t>(count_++)];
      e = LptPortEntry{};
      e.Address = a;
    }
    Out(a + kData, data);
    Release(a);
  }
}

// Entries are numbered from 1, and an out-of-range number gives 0. In-range entries past count_
// were cleared by EnumerateLptPorts, so they give address 0 as well.
std::uint16_t LptPorts::LptPortAddress(int entry) const {
  if (entry < 1 || entry > kMaxPorts) return 0;
  return ports_[static_cast<std::size_t>(entry - 1)].Address;
}

// Gives at least three hex digits, e.g. 0x378 gives "378" and an unused entry gives "000".
std::string LptPorts::LptPortHex(int entry) const {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", static_cast<unsigned>(LptPortAddress(entry)));
  return text;
}

// Only the first three entries are searched, and only System entries match. The number in the name
// is the entry's position, not the driver's LPT number.
std::string LptPorts::LptPortName(std::uint16_t address) const {
  for (int n = 1; n <= 3 && n <= count_; ++n) {
    const LptPortEntry& e = ports_[static_cast<std::size_t>(n - 1)];
    if (e.System && e.Address == address) return "LPT" + std::to_string(n);
  }
  return {};
}

// Walks bit 0 of the register through the eight bits of each pattern while keeping the other seven
// bits as read: 16 write/read checks in all. The first read after each write is discarded and the
// second one decides. Returns false at the first bit that does not come back, leaving the register
// changed; callers restore it.
bool LptPorts::RegisterEchoTest(std::uint16_t address, std::uint16_t offset) {
  const std::uint16_t reg = static_cast<std::uint16_t>(address + offset);
  for (std::uint8_t pattern : kEchoPatterns) {
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint8_t wanted = (pattern >> bit) & 1u;
      Out(reg, static_cast<std::uint8_t>((In(reg) & 0xFE) | wanted));
      In(reg);
      if ((In(reg) & 1u) != wanted) return false;
    }
  }
  return true;
}

// Only filled table entries are searched before extra_. Address 0 never matches extra_, so an
// extra entry that was never set is not found.
const LptPortEntry* LptPorts::Find(std::uint16_t address) const {
  for (int i = 0; i < count_; ++i)
    if (ports_[static_cast<std::size_t>(i)].Address == address)
      return &ports_[static_cast<std::size_t>(i)];
  if (extra_.Address == address && address != 0) return &extra_;
  return nullptr;
}

// Returns the table entry when there is one; otherwise extra_ is cleared and taken for this
// address. A second address outside the table therefore replaces the saved registers of the first.
LptPortEntry& LptPorts::EntryFor(std::uint16_t address) {
  if (const LptPortEntry* e = Find(address)) return const_cast<LptPortEntry&>(*e);
  extra_ = LptPortEntry{};
  extra_.Address = address;
  return extra_;
}

// Ready stays false until detection succeeds, so SwitchToStandardMode and RestorePort refuse a
// port whose preparation failed. EcpMode is reset to 7 and keeps that value unless the port turns
// out to be ECP.
bool LptPorts::PreparePort(std::uint16_t a) {
  if (!Acquire(a)) return false;
  LptPortEntry& e = EntryFor(a);
  e.Ready = false;
  e.Saved = true;
  e.EcpMode = 7;
  e.SavedData = In(a + kData);
  e.SavedControl = In(a + kControl);
  const std::uint8_t status = In(a + kStatus);

  // A status register that follows writes is memory, not a parallel port.
  if (RegisterEchoTest(a, kStatus)) {
    // The status value is written back and the port released before it is refused.
    Out(a + kStatus, status);
    Release(a);
    return false;
  }

  bool try_ecp = true;
  e.SavedExtControl = In(a + kExtControl);
  if (e.SavedExtControl == e.SavedControl) {
    // Equal values may be an extended control register that only mirrors the
    // control register (ports decoding ten address bits): change the control
    // register and see whether the other follows.
    Out(a + kControl, e.SavedControl ^ 0x08);
    // Control bit 3 has just been flipped. If the low four bits of both registers still agree,
    // e.g. both read 0x04 after 0x0C was flipped, the extended register is taken as a mirror and
    // ECP is not tried.
    const bool mirror = (In(a + kControl) & 0x0F) == (In(a + kExtControl) & 0x0F);
    Out(a + kControl, e.SavedControl);
    try_ecp = !mirror;
  }
  bool ecp = false;
  if (try_ecp) {
    // Anything other than 0x35 read back means no extended control register answered. On success,
    // the saved extended control and control values are written back at once.
    Out(a + kExtControl, 0x34);
    if (In(a + kExtControl) == 0x35) {
      ecp = true;
      e.PortType = kPortEcp;
      e.EcpMode = EcpModeOf(e.SavedExtControl);
      // Reverse records whether the port was found with its data lines set as input.
      e.Reverse = (In(a + kControl) & kDirection) != 0;
      Out(a + kExtControl, e.SavedExtControl);
      Out(a + kControl, e.SavedControl);
      e.SavedExtConfig = In(a + kExtConfigA);
    }
  }
  // If data echoes, the direction bit is set and the test is run again. Data that still echoes
  // with input selected shows that the direction bit has no effect, so the port is standard;
  // otherwise it is bidirectional.
  if (!ecp) {
    if (RegisterEchoTest(a, kData)) {
      Out(a + kControl, In(a + kControl) | kDirection);
      e.Reverse = false;
      e.PortType = kPortBidirectional;
      if (RegisterEchoTest(a, kData)) e.PortType = kPortStandard;
      // After the tests the data value is restored and the direction set back to output.
      Out(a + kData, e.SavedData);
      Out(a + kControl, In(a + kControl) & ~kDirection);
    } else {
      // The data register did not echo: the port was left reading its lines.
      e.PortType = kPortBidirectional;
      e.Reverse = true;
      // Clearing the direction bit makes the port drive its data lines. If the data register still
      // does not echo, the port is given up.
      Out(a + kControl, In(a + kControl) & ~kDirection);
      if (!RegisterEchoTest(a, kData)) {
        Release(a);
        return false;
      }
      // The direction is set back to input, as the port was found.
      Out(a + kControl, In(a + kControl) | kDirection);
    }
  }
  e.Ready = true;
  // SwitchToStandardMode acquires the port once more. On success the port stays held for the
  // caller; on failure it is released here.
  if (SwitchToStandardMode(e)) return true;
  Release(a);
  return false;
}

// Refuses an entry that was not saved or prepared, or a port the arbiter does not grant. For ECP,
// bits 7..5 are first set to 001 with bits 4..0 kept. If the FIFO-empty bit is clear, it switches
// to 011 before going back.
bool LptPorts::SwitchToStandardMode(LptPortEntry& e) {
  if (!e.Saved || !e.Ready || !Acquire(e.Address)) return false;
  const std::uint16_t a = e.Address;
  switch (e.PortType) {
    case kPortStandard: return true;
    case kPortBidirectional: Out(a + kControl, In(a + kControl) & ~kDirection); return true;
    case kPortEcp: {
      Out(a + kExtControl, static_cast<std::uint8_t>((In(a + kExtControl) & 0x1F) | 0x20));
      const std::uint8_t x = In(a + kExtControl);
      if ((x & 0x03) != kFifoEmpty) {
        // Data left in the FIFO: let the port drain it in ECP mode.
        Out(a + kExtControl, static_cast<std::uint8_t>((x & 0x1F) | 0x60));
        // Stops once the empty bit is set or after 32 reads, so a port that never empties cannot
        // hold this loop.
        for (int i = 0; i < 32 && (In(a + kExtControl) & kFifoEmpty) == 0; ++i) In(a + kExtConfigA);
        for (int i = 0; i < 32 && (In(a + kExtControl) & kFifoFull) != 0; ++i) {
        }
      }
      Out(a + kControl, In(a + kControl) & ~kDirection);
      // Bits 7..5 are cleared last, after direction, leaving mode 000 with the low bits as read.
      Out(a + kExtControl, In(a + kExtControl) & 0x1F);
      return true;
    }
    default: return false;
  }
}

// Runs only for a prepared entry whose port the arbiter reports an owner for; a negative answer
// means none. It does not acquire the port, and the release at the end ends the hold taken during
// preparation. Standard ports are left driving, and bidirectional ports get back the direction
// they were found with.
bool LptPorts::RestorePort(std::uint16_t a) {
  const LptPortEntry* found = Find(a);
  if (found == nullptr || !found->Saved || !found->Ready) return false;
  if (arbiter_ == nullptr || arbiter_->QueryLptPortOwner(a) < 0) return false;
  const LptPortEntry& e = *found;
  switch (e.PortType) {
    case kPortStandard:
      Out(a + kData, e.SavedData);
      Out(a + kControl, e.SavedControl & ~kDirection);
      break;
    case kPortBidirectional:
      Out(a + kControl, e.Reverse ? (e.SavedControl | kDirection) : (e.SavedControl & ~kDirection));
      Out(a + kData, e.SavedData);
      break;
    case kPortEcp:
      // Bits 7..6 are cleared and bit 5 set, with bits 4..0 kept, before control is restored. Then
      // the saved extended control brings back the saved mode.
      Out(a + kExtControl, static_cast<std::uint8_t>((In(a + kExtControl) & 0x3F) | 0x20));
      Out(a + kControl, e.SavedControl);
      Out(a + kExtControl, e.SavedExtControl);
      switch (e.EcpMode) {
        case 0:
        case 1: Out(a + kData, e.SavedData); break;
        case 2:
          Out(a + kData, e.SavedData);
          // Status bit 0 is cleared before and after the write at offset 3.
          Out(a + kStatus, In(a + kStatus) & 0xFE);
          Out(a + kEppAddress, 0);
          Out(a + kStatus, In(a + kStatus) & 0xFE);
          break;
        case 3: Out(a + kExtConfigA, e.SavedExtConfig); break;
        default: break;
      }
      break;
    default: break;
  }
  Release(a);
  return true;
}

}  // namespace ks
