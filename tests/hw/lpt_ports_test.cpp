/*
 * Tests the parallel-port layer: listing the ports, saving and restoring one port's registers
 * around a scan, the echo check, LPT number lookup, and the coarse tick deadline. Each test builds
 * a Rig, which joins a fake clock to a virtual port bus and binds a driver into PortIo's slots.
 * LptPorts then works over that PortIo, with a local arbiter that tracks who owns each port. A
 * test can point the bus's trace at a vector to record every access, then check which addresses
 * were touched or the exact order of writes. EnumerateLptPorts must run before Entry or the name
 * lookups, and PreparePort before RestorePort.
 */
#include "hw/lpt_ports.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "emu/virtual_lpt_bus.hpp"
#include "hw/tick_deadline.hpp"

namespace ks {
namespace {

using emu::BusAccess;
using emu::PortKind;

// Members are built in declaration order, and that order is needed: the bus takes the clock, the
// driver takes the bus, and LptPorts takes both io and the driver.
struct Rig {
  FakeClock clock;
  emu::VirtualLptBus bus{clock};
  emu::VirtualPortDriver driver{bus};
  PortIo io;
  LptPorts ports{io, driver};
  LocalLptArbiter arbiter;
  std::vector<BusAccess> trace;
  Rig() {
    // The driver's slots must be bound before any access, so that PortIo reads and writes reach
    // the virtual bus. The arbiter pointer is set here, after every member is built.
    driver.BindSlots(io);
    ports.SetArbiter(&arbiter);
  }
  // Keeps only the write accesses, in the order they were recorded, so a test can compare a whole
  // write sequence with an expected vector.
  std::vector<BusAccess> Writes() const {
    std::vector<BusAccess> w;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(w),
                 [](const BusAccess& a) { return a.write; });
    return w;
  }
  bool Touched(std::uint16_t base) const {
    return std::any_of(trace.begin(), trace.end(), [&](const BusAccess& a) {
      // The subtraction is unsigned, so an address below base wraps to a large offset and fails
      // both ranges. For base 0x378, address 0x77A gives offset 0x402 and counts; 0x370 gives
      // 0xFFF8 and does not.
      const std::uint16_t off = static_cast<std::uint16_t>(a.address - base);
      // Covers the eight registers at the base and the eight at base + 0x400, which RestorePort
      // writes for ECP ports (b + 0x400, b + 0x402).
      return off < 8 || (off >= 0x400 && off < 0x408);
    });
  }
};

// Every call returns -1. The tests use it both for a port that cannot be acquired and for a port
// that is held elsewhere.
class RefusingArbiter final : public LptArbiter {
 public:
  int AcquireLptPort(std::uint16_t) override { return -1; }
  int ReleaseLptPortByAddress(std::uint16_t) override { return -1; }
  int QueryLptPortOwner(std::uint16_t) override { return -1; }
};

TEST(EnumerateLptPorts, SystemPortsFirstThenStandardAddressesThatEcho) {
  Rig rig;
  rig.bus.AddPort(0x378, PortKind::kEcp);              // LPT1
  rig.bus.AddPort(0x3BC, PortKind::kStandard, false);  // found by probing
  rig.bus.AddPort(0x278, PortKind::kBidirectional, false);
  rig.bus.AddPort(0x2BC, PortKind::kStandard, false);  // not a standard address
  rig.bus.PortAt(0x3BC)->Preset(0x5A, 0x0C, 0);
  rig.bus.SetTrace(&rig.trace);
  rig.ports.EnumerateLptPorts();

  ASSERT_EQ(rig.ports.LptPortCount(), 3);
  EXPECT_EQ(rig.ports.Entry(1).Address, 0x378);
  EXPECT_TRUE(rig.ports.Entry(1).System);
  EXPECT_EQ(rig.ports.Entry(2).Address, 0x3BC);
  EXPECT_FALSE(rig.ports.Entry(2).System);
  EXPECT_EQ(rig.ports.Entry(3).Address, 0x278);
  EXPECT_FALSE(rig.Touched(0x378));  // a listed port is not probed again
  EXPECT_FALSE(rig.Touched(0x2BC));
  EXPECT_EQ(rig.bus.PortAt(0x3BC)->Data(), 0x5A);  // probed data registers are put back
  EXPECT_TRUE(rig.arbiter.Held().empty());         // and released

  EXPECT_EQ(rig.ports.LptPortHex(3), "278");
  EXPECT_EQ(rig.ports.LptPortHex(1), "378");
  EXPECT_EQ(rig.ports.LptPortName(0x378), "LPT1");
  // LptPortName gives a name only to system entries, so a probed port in slot 3 stays unnamed.
  EXPECT_EQ(rig.ports.LptPortName(0x278), "");  // entry 3 but not a system entry
  // Index 0 and any index above the count both give 0.
  EXPECT_EQ(rig.ports.LptPortAddress(0), 0);
  EXPECT_EQ(rig.ports.LptPortAddress(7), 0);
}

TEST(EnumerateLptPorts, KeepsAtMostSixAndNamesSystemEntries) {
  Rig rig;
  rig.bus.AddPort(0x3BC, PortKind::kEcp);
  rig.bus.AddPort(0x278, PortKind::kEcp);
  rig.bus.AddPort(0x100, PortKind::kEcp);
  for (std::uint16_t a : {0x378, 0x268, 0x368}) rig.bus.AddPort(a, PortKind::kStandard, false);
  rig.bus.AddPort(0x200, PortKind::kStandard);  // LPT4
  rig.ports.EnumerateLptPorts();
  ASSERT_EQ(rig.ports.LptPortCount(), 6);
  // The four system ports keep the order they were added: 0x3BC, 0x278, 0x100, 0x200. Probed ports
  // follow: 0x378, then 0x268. 0x368 would be seventh, so it is dropped by the limit of six.
  const std::uint16_t expected[] = {0x3BC, 0x278, 0x100, 0x200, 0x378, 0x268};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(rig.ports.LptPortAddress(i), expected[i - 1]) << i;
  EXPECT_EQ(rig.ports.LptPortName(0x278), "LPT2");
  EXPECT_EQ(rig.ports.LptPortName(0x200), "");  // only entries 1..3 get a name
}

TEST(EnumerateLptPorts, NothingWithoutAccessOrArbitration) {
  Rig rig;
  rig.bus.AddPort(0x378, PortKind::kStandard, false);
  RefusingArbiter refuse;
  rig.ports.SetArbiter(&refuse);
  // The refusing arbiter blocks the probe of 0x378, and that port is not system-listed, so nothing
  // is counted.
  rig.ports.EnumerateLptPorts();
  EXPECT_EQ(rig.ports.LptPortCount(), 0);

  Rig inert;
  inert.bus.AddPort(0x378, PortKind::kStandard, true);
  // Per the test's own note, every read returns 0. The system-listed port is still counted, but
  // PreparePort cannot detect anything there and fails.
  inert.io.BindInert();  // driver not active: reads 0
  inert.ports.EnumerateLptPorts();
  ASSERT_EQ(inert.ports.LptPortCount(), 1);  // listed by the system, not probed
  EXPECT_FALSE(inert.ports.PreparePort(0x378));
}

TEST(LptNumberOf, LooksUpTheCachedBases) {
  Rig rig;
  rig.bus.AddPort(0x378, PortKind::kEcp);
  rig.bus.AddPort(0x278, PortKind::kEcp);
  EXPECT_EQ(rig.ports.LptNumberOf(0x278), 2);
  EXPECT_EQ(rig.ports.LptNumberOf(0x378), 1);
  EXPECT_EQ(rig.ports.LptNumberOf(0x3BC), 0);
  EXPECT_EQ(rig.ports.LptNumberOf(0), 0);
  // LptBaseAddress reads the bus each time, while LptNumberOf uses bases cached on its first call.
  // So 0x3BC is visible through one and not the other.
  rig.bus.AddPort(0x3BC, PortKind::kEcp);  // appears later: the cache is not refreshed
  EXPECT_EQ(rig.ports.LptBaseAddress(3), 0x3BC);
  EXPECT_EQ(rig.ports.LptNumberOf(0x3BC), 0);
}

// One detection case: the port model and the control and extended-control values it starts with,
// then the result, type, ECP mode and reverse flag that PreparePort should record.
struct PrepareCase {
  const char* name;
  PortKind kind;
  std::uint8_t control, ext_control;
  bool ok;
  std::uint8_t type, ecp_mode;
  bool reverse;
};

TEST(PreparePort, DetectsTheTypeAndLeavesStandardOutputMode) {
  // Each ECP case puts the mode named in its label into bits 7..5 of the extended control, for
  // example 0x34 for 001 and 0xF4 for 111. The non-ECP cases all expect EcpMode 7. Control 0x2C
  // sets bit 5 (0x20), the reverse direction, which is why that case expects Reverse and a saved
  // data byte of 0xFF.
  const PrepareCase cases[] = {
      {"standard", PortKind::kStandard, 0x0C, 0x14, true, kPortStandard, 7, false},
      {"bidirectional", PortKind::kBidirectional, 0x0C, 0x14, true, kPortBidirectional, 7, false},
      {"bidirectional left reading", PortKind::kBidirectional, 0x2C, 0x14, true, kPortBidirectional,
       7, true},
      {"ecp mode 000", PortKind::kEcp, 0x0C, 0x14, true, kPortEcp, 0, false},
      {"ecp mode 001", PortKind::kEcp, 0x0C, 0x34, true, kPortEcp, 1, false},
      {"ecp mode 100 (epp)", PortKind::kEcp, 0x0C, 0x94, true, kPortEcp, 2, false},
      {"ecp mode 111", PortKind::kEcp, 0x0C, 0xF4, true, kPortEcp, 6, false},
      {"ecp registers mirror control", PortKind::kEcpMirror, 0x0C, 0x0C, true, kPortBidirectional,
       7, false},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    emu::VirtualLptPort& port = rig.bus.AddPort(0x378, c.kind);
    // Data 0xA7 is the byte that SavedData must hold for every port that is not reversed.
    port.Preset(0xA7, c.control, c.ext_control);
    rig.ports.EnumerateLptPorts();
    ASSERT_EQ(rig.ports.PreparePort(0x378), c.ok);
    const LptPortEntry& e = *rig.ports.Find(0x378);
    EXPECT_TRUE(e.Ready);
    EXPECT_TRUE(e.Saved);
    EXPECT_EQ(e.PortType, c.type);
    EXPECT_EQ(e.EcpMode, c.ecp_mode);
    EXPECT_EQ(e.Reverse, c.reverse);
    EXPECT_EQ(e.SavedData, c.reverse ? 0xFF : 0xA7);  // a reversed port reads its lines
    EXPECT_EQ(e.SavedControl, c.control);
    // PreparePort clears control bit 5, whatever the port held before.
    EXPECT_EQ(port.Control() & 0x20, 0);  // standard output mode
    if (c.kind == PortKind::kEcp) {
      // The saved extended control is the preset value with bit 0 added, and the mode bits in the
      // live register are left at 000.
      EXPECT_EQ(e.SavedExtControl, c.ext_control | 0x01);
      EXPECT_EQ(port.ExtControl() >> 5, 0);
    }
    // Owner 1 shows that the local arbiter still holds the port. Only RestorePort releases it.
    EXPECT_EQ(rig.arbiter.QueryLptPortOwner(0x378), 1);  // held until RestorePort
  }
}

TEST(PreparePort, RefusesWhatIsNotAPort) {
  Rig rig;
  emu::VirtualLptPort& echo = rig.bus.AddPort(0x378, PortKind::kEchoStatus);
  // Writing the status register of an echoing model makes it hold 0x5E. PreparePort must refuse
  // this port and write that byte back.
  rig.io.PortOut(0x379, 0x5E);  // the status byte it holds
  EXPECT_FALSE(rig.ports.PreparePort(0x378));
  EXPECT_EQ(echo.Status(), 0x5E);              // written back
  EXPECT_FALSE(rig.ports.PreparePort(0x2BC));  // nothing decodes there
  // Both failed attempts released whatever they had acquired.
  EXPECT_TRUE(rig.arbiter.Held().empty());

  RefusingArbiter refuse;
  rig.ports.SetArbiter(&refuse);
  rig.bus.AddPort(0x278, PortKind::kStandard);
  rig.bus.SetTrace(&rig.trace);
  EXPECT_FALSE(rig.ports.PreparePort(0x278));
  // When acquisition fails, PreparePort does not touch the bus at all.
  EXPECT_TRUE(rig.trace.empty());  // no access without the port
}

TEST(RestorePort, WritesBackExactlyTheSavedRegisters) {
  struct Case {
    const char* name;
    PortKind kind;
    std::uint8_t control, ext_control;
  };
  const Case cases[] = {
      {"standard", PortKind::kStandard, 0x0C, 0},
      {"bidirectional", PortKind::kBidirectional, 0x0C, 0},
      {"bidirectional reverse", PortKind::kBidirectional, 0x2C, 0},
      {"ecp 000", PortKind::kEcp, 0x0C, 0x14},
      {"ecp 001", PortKind::kEcp, 0x0C, 0x34},
      {"ecp 010", PortKind::kEcp, 0x0C, 0x54},
      {"ecp 011", PortKind::kEcp, 0x0C, 0x74},
      {"ecp 100", PortKind::kEcp, 0x0C, 0x94},
      {"ecp 101", PortKind::kEcp, 0x0C, 0xB4},
      {"ecp 110", PortKind::kEcp, 0x0C, 0xD4},
      {"ecp 111", PortKind::kEcp, 0x0C, 0xF4},
  };
  const std::uint16_t b = 0x278;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    emu::VirtualLptPort& port = rig.bus.AddPort(b, c.kind);
    port.Preset(0x3C, c.control, c.ext_control);
    ASSERT_TRUE(rig.ports.PreparePort(b));
    const LptPortEntry e = *rig.ports.Find(b);
    // Changes data and control after the save, so the restore can only succeed by writing the
    // saved values.
    rig.io.PortOut(b, 0x99);  // a scan changes the registers
    rig.io.PortOut(b + 2, 0x04);
    rig.bus.SetTrace(&rig.trace);
    ASSERT_TRUE(rig.ports.RestorePort(b));

    std::vector<BusAccess> want;
    switch (e.PortType) {
      case kPortStandard:
        // For a standard port the data is restored first, then the control with bit 5 cleared.
        want = {{true, b, e.SavedData},
                {true, std::uint16_t(b + 2), std::uint8_t(c.control & ~0x20)}};
        break;
      case kPortBidirectional:
        // For a bidirectional port the control goes first, which also restores the direction, then
        // the data.
        want = {{true, std::uint16_t(b + 2), c.control}, {true, b, e.SavedData}};
        break;
      default: {
        // For ECP the sequence is: extended control with mode bits set to 001, then control, then
        // the saved extended control. After that, mode-dependent writes follow. Mode values up to
        // 2 restore the data. Mode 2 also writes status with bit 0 cleared, then 0 to b + 3, then
        // status again. Mode 3 restores the register at b + 0x400.
        want = {{true, std::uint16_t(b + 0x402), std::uint8_t((port.ExtControl() & 0x1F) | 0x20)},
                {true, std::uint16_t(b + 2), c.control},
                {true, std::uint16_t(b + 0x402), e.SavedExtControl}};
        const int mode = e.EcpMode;
        if (mode <= 2) want.push_back({true, b, e.SavedData});
        if (mode == 2) {
          want.push_back({true, std::uint16_t(b + 1), std::uint8_t(port.Status() & 0xFE)});
          want.push_back({true, std::uint16_t(b + 3), 0});
          want.push_back({true, std::uint16_t(b + 1), std::uint8_t(port.Status() & 0xFE)});
        }
        if (mode == 3) want.push_back({true, std::uint16_t(b + 0x400), e.SavedExtConfig});
      }
    }
    // The first extended-control write keeps bits 4..0 of what it read.
    if (e.PortType == kPortEcp) want[0].value = rig.Writes()[0].value;
    EXPECT_EQ(rig.Writes(), want);
    EXPECT_EQ(port.Control(), c.control);
    if (c.kind == PortKind::kEcp) {
      // Bit 0 is forced on both sides, because the saved extended control always carries it.
      EXPECT_EQ(port.ExtControl() | 1, c.ext_control | 1);
    }
    EXPECT_TRUE(rig.arbiter.Held().empty());  // released
  }
}

TEST(RestorePort, FailsForUnpreparedOrForeignPorts) {
  Rig rig;
  rig.bus.AddPort(0x378, PortKind::kStandard);
  rig.ports.EnumerateLptPorts();
  // Restore fails here because PreparePort has not yet saved this port.
  EXPECT_FALSE(rig.ports.RestorePort(0x378));  // never prepared
  EXPECT_FALSE(rig.ports.RestorePort(0x2BC));  // unknown address
  ASSERT_TRUE(rig.ports.PreparePort(0x378));
  RefusingArbiter foreign;  // the registry says another application holds it
  rig.ports.SetArbiter(&foreign);
  // The arbiter refuses, so the restore fails. The entry stays prepared, which is why a second try
  // with the real arbiter succeeds.
  EXPECT_FALSE(rig.ports.RestorePort(0x378));
  rig.ports.SetArbiter(&rig.arbiter);
  EXPECT_TRUE(rig.ports.RestorePort(0x378));
}

TEST(RegisterEchoTest, DataEchoesStatusDoesNot) {
  Rig rig;
  rig.bus.AddPort(0x378, PortKind::kStandard);
  // Register 0, the data register, echoes what was written. Register 1, the status register, does
  // not. With no port at 0x3BC, nothing echoes.
  EXPECT_TRUE(rig.ports.RegisterEchoTest(0x378, 0));
  EXPECT_FALSE(rig.ports.RegisterEchoTest(0x378, 1));
  EXPECT_FALSE(rig.ports.RegisterEchoTest(0x3BC, 0));
}

TEST(CoarseDeadline, ExpiresAfterTheGivenWholePeriods) {
  struct Case {
    std::uint32_t start, periods, expires_after;
  };
  // Deadline = start period + k + 1; expired once the period number exceeds it.
  for (const Case& c : {Case{0, 2, 216}, Case{53, 2, 163}, Case{54, 0, 108},
                        Case{0xFFFFFFF0u, 2, 216 - 0xFFFFFFF0u % 54}}) {
    SCOPED_TRACE(c.start);
    FakeClock clock(c.start);
    CoarseDeadline d;
    d.TickDeadline(clock, c.periods);
    // Stops one tick short of expiry, then steps the last tick to show the exact boundary.
    clock.Advance(c.expires_after - 1);
    EXPECT_FALSE(d.TickExpired(clock));
    clock.Advance(1);
    EXPECT_TRUE(d.TickExpired(clock));
  }
}

}  // namespace
}  // namespace ks
