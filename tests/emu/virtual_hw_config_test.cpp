/*
 * Tests ParseVirtualHw, which reads a semicolon-separated description of parallel ports into a
 * VirtualHwConfig. Each port gets a base, a kind, a listed flag and two unit specs, each spec with
 * its own fault plan. BuildVirtualBus then creates ports and units on a VirtualLptBus from that
 * config. A failed parse must leave an error message and an empty port list, even if ports were
 * there before.
 */
#include "emu/virtual_hw_config.hpp"

#include <gtest/gtest.h>

#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"

namespace ks::emu {
namespace {

TEST(VirtualHwConfig, ParsesPortsOptionsAndUnits) {
  VirtualHwConfig c;
  std::string error;
  // Spaces around entries are accepted. The com entry yields no port, so five entries give four
  // ports. 616 is read as decimal, '-' leaves a channel empty, and lowercase b is accepted. A bare
  // B gets 524288 bytes, B256 gets 262144, A gets 65536. No kind means kEcp and spp means
  // kStandard.
  ASSERT_TRUE(ParseVirtualHw(
      " lpt:0x378=B512,A ; lpt:0x278:spp=B256;lpt:616:ps2:unlisted=-,b;com:/dev/pts/3;lpt:0x3bc", c,
      error))
      << error;
  ASSERT_EQ(c.ports.size(), 4u);
  EXPECT_EQ(c.ports[0].base, 0x378);
  EXPECT_EQ(c.ports[0].kind, PortKind::kEcp);
  EXPECT_EQ(c.ports[0].units[0], (VirtualUnitSpec{'B', 524288}));
  EXPECT_EQ(c.ports[0].units[1], (VirtualUnitSpec{'A', 65536}));
  EXPECT_EQ(c.ports[1].kind, PortKind::kStandard);
  EXPECT_EQ(c.ports[1].units[0], (VirtualUnitSpec{'B', 262144}));
  EXPECT_EQ(c.ports[1].units[1], VirtualUnitSpec{});
  EXPECT_EQ(c.ports[2].base, 616);
  EXPECT_FALSE(c.ports[2].listed);
  EXPECT_EQ(c.ports[2].units[0], VirtualUnitSpec{});
  EXPECT_EQ(c.ports[2].units[1], (VirtualUnitSpec{'B', 524288}));
  EXPECT_TRUE(c.ports[3].listed);

  FakeClock clock;
  VirtualLptBus bus(clock);
  BuildVirtualBus(c, bus);
  // ListedBase numbers only listed ports, in order, so the unlisted port at 616 is skipped and a
  // fourth number gives 0.
  EXPECT_EQ(bus.ListedBase(1), 0x378);
  EXPECT_EQ(bus.ListedBase(2), 0x278);
  EXPECT_EQ(bus.ListedBase(3), 0x3BC);
  EXPECT_EQ(bus.ListedBase(4), 0);
  ASSERT_NE(bus.PortAt(0x378), nullptr);
  // Unit(1) and Unit(2) are the two channels, holding the B and A units written for 0x378.
  EXPECT_NE(dynamic_cast<TorvanBUnit*>(bus.PortAt(0x378)->Unit(1)), nullptr);
  EXPECT_NE(dynamic_cast<TorvanAUnit*>(bus.PortAt(0x378)->Unit(2)), nullptr);
}

TEST(VirtualHwConfig, UnitsCarryFaultPlans) {
  struct Row {
    const char* text;
    // A FaultPlan compares as refuse counts, drop counts and a silence count, in that order, as
    // the rows show: refuse:3,drop:5 gives {{3}, {5}, 0}.
    FaultPlan first, second;
  };
  const Row rows[] = {
      {"lpt:0x378=B512{refuse:3,drop:5}", {{3}, {5}, 0}, {}},
      {"lpt:0x378=B256{silence:9},B{refuse:2,refuse:4}", {{}, {}, 9}, {{2, 4}, {}, 0}},
      {"lpt:0x378=-,b{drop:1}", {}, {{}, {1}, 0}},
      {"lpt:0x378=B{},A", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    VirtualHwConfig c;
    std::string error;
    ASSERT_TRUE(ParseVirtualHw(row.text, c, error)) << error;
    ASSERT_EQ(c.ports.size(), 1u);
    EXPECT_EQ(c.ports[0].units[0].faults, row.first);
    EXPECT_EQ(c.ports[0].units[1].faults, row.second);
  }
}

TEST(VirtualHwConfig, RejectsWhatDoesNotParse) {
  // Rejected include an unknown unit letter, three units, an unknown port kind or bus, a zero
  // refuse count, an unclosed brace, an unknown fault, faults on an A unit or on no unit, text
  // after the braces, and ';' inside braces.
  for (const char* text : {"lpt",
                           "lpt:",
                           "lpt:0x=A",
                           "lpt:0x378=C",
                           "lpt:0x378=A,A,A",
                           "lpt:0x378:fast=A",
                           "usb:0x378=A",
                           "lpt:0x378=A;lpt:0x37C=A",
                           "lpt:0x378;lpt:0x77A",
                           "lpt:0",
                           "lpt:0x10000",
                           "lpt:12ab",
                           "0x378=A",
                           "lpt:0x378=B{refuse:0}",
                           "lpt:0x378=B{refuse:3",
                           "lpt:0x378=B{jam:3}",
                           "lpt:0x378=A{refuse:3}",
                           "lpt:0x378={drop:1}",
                           "lpt:0x378=B{refuse:3}x",
                           "lpt:0x378=B{refuse:3;drop:4}",
                           "lpt:0x100;lpt:0x110;lpt:0x120;lpt:0x130;lpt:0x140;lpt:0x150;lpt:0x160;"
                           "lpt:0x170;lpt:0x180"}) {
    SCOPED_TRACE(text);
    VirtualHwConfig c;
    // A port is put in first so the test shows that a failed parse empties the list.
    c.ports.resize(1);
    std::string error;
    EXPECT_FALSE(ParseVirtualHw(text, c, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(c.ports.empty());
  }
}

}  // namespace
}  // namespace ks::emu
