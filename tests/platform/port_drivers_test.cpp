/*
 * Tests port driver selection and the port system that ties driver, port I/O, LPT port list and
 * registry together, with no real hardware. FakeTree builds a temporary dev and proc layout that
 * PpdevPortDriver reads through PpdevOptions. ChoosePortDriver takes a specification string and
 * falls from virtual units to ppdev to an inert driver. PortSystem is built on a chosen driver and
 * started with this process's id, which registers it in a registry named by UniqueRegistry; it is
 * stopped before the registry's objects are removed at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "emu/torvan_b_unit.hpp"
#include "platform/port_system.hpp"
#include "platform/ppdev_port_driver.hpp"
#include "program/port_driver_choice.hpp"
#include "support/lpt_host.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// A folder with a ppdev-like tree: dev/parport0 (a plain file, so claiming
// it fails like a device that is not a parallel port) and the kernel's
// proc/parport0/base-addr.
struct FakeTree {
  test::TempFolder dir{"ks-ppdev-test"};
  fs::path root = dir.path();
  FakeTree() {
    fs::create_directories(root / "dev");
    fs::create_directories(root / "proc" / "parport0");
    fs::create_directories(root / "proc" / "parport1");
    std::ofstream(root / "dev" / "parport0") << "";
    // base-addr holds decimal addresses; 888 is 0x378, which the driver reports as the first
    // port's base.
    std::ofstream(root / "proc" / "parport0" / "base-addr") << "888\t1912\n";
    // 632 is 0x278, but with no dev/parport1 node the driver reports 0 for port 2.
    std::ofstream(root / "proc" / "parport1" / "base-addr") << "632\t-1\n";  // no device node
  }
  PpdevOptions Options() const {
    return {(root / "dev").string(), (root / "proc").string(), false};
  }
};

PosixRegistryOptions UniqueRegistry() {
  static std::atomic<int> serial{0};
  // The tag joins the process id and a counter, so tests in parallel processes, and successive
  // tests in one process, use separate registry objects.
  return {"p" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_"};
}

TEST(PpdevPortDriver, ListsPortsFromTheKernelTreeAndAbsorbsFailedClaims) {
  FakeTree tree;
  EXPECT_TRUE(PpdevPortDriver::Available(tree.Options()));
  PpdevPortDriver driver(tree.Options());
  EXPECT_EQ(driver.GetParallelBaseAddress(1), 0x378);
  EXPECT_EQ(driver.GetParallelBaseAddress(2), 0);  // no /dev node
  EXPECT_EQ(driver.GetParallelBaseAddress(9), 0);
  EXPECT_TRUE(driver.ActivateDriver());
  driver.AcquireLPTport(1);
  EXPECT_FALSE(driver.Claimed(1));  // PPCLAIM on a plain file fails
  // With the claim failed, reads on the listed address and on an unlisted one return 0xFF.
  EXPECT_EQ(driver.InPortb(0x378), 0xFF);
  EXPECT_EQ(driver.InPortb(0x3BC), 0xFF);
  driver.OutPortb(0x37A, 0x20);
  EXPECT_EQ(driver.ReleaseLPTport(1), 0);

  PpdevOptions none = tree.Options();
  none.dev_dir = (tree.root / "nothing").string();
  EXPECT_FALSE(PpdevPortDriver::Available(none));
  EXPECT_FALSE(PpdevPortDriver(none).ActivateDriver());
}

TEST(ChoosePortDriver, VirtualThenPpdevThenInert) {
  FakeTree tree;
  FakeClock clock;
  PortDriverOptions opts{tree.Options(), false};

  ProgramPortChoice v = ChoosePortDriver("lpt:0x378=B512;lpt:0x278", clock, opts);
  EXPECT_EQ(v.kind, PortDriverKind::kVirtual);
  ASSERT_NE(v.bus, nullptr);
  EXPECT_EQ(v.driver->GetParallelBaseAddress(2), 0x278);
  EXPECT_TRUE(v.message.empty());

  ProgramPortChoice bad = ChoosePortDriver("lpt:0x378=Z", clock, opts);
  // A bad virtual specification is named in the message, with the environment variable and the
  // offending token, and selection goes on to ppdev.
  EXPECT_EQ(bad.kind, PortDriverKind::kPpdev);  // runs on without virtual units
  EXPECT_NE(bad.message.find("KESTROSIM_VIRTUAL_HW"), std::string::npos);
  EXPECT_NE(bad.message.find("\"Z\""), std::string::npos);

  // A specification with no lpt entry, or none at all, falls through to ppdev, since the fake tree
  // has a device node.
  EXPECT_EQ(ChoosePortDriver("com:/dev/pts/9", clock, opts).kind, PortDriverKind::kPpdev);
  EXPECT_EQ(ChoosePortDriver(nullptr, clock, opts).kind, PortDriverKind::kPpdev);
  opts.ppdev.dev_dir = (tree.root / "nothing").string();
  ProgramPortChoice inert = ChoosePortDriver("", clock, opts);
  EXPECT_EQ(inert.kind, PortDriverKind::kInert);
  EXPECT_FALSE(inert.driver->ActivateDriver());
}

TEST(PortSystem, StartsOnVirtualUnitsAndFindsThem) {
  FakeTree tree;
  FakeClock clock;
  const PosixRegistryOptions reg = UniqueRegistry();
  {
    PortSystem sys(clock, ChoosePortDriver("lpt:0x378=B256;lpt:0x3BC:spp:unlisted", clock), reg);
    ASSERT_EQ(sys.Kind(), PortDriverKind::kVirtual);
    ASSERT_TRUE(sys.Start(getpid()));
    EXPECT_TRUE(sys.RegistryNote().empty());
    sys.Ports().EnumerateLptPorts();
    ASSERT_EQ(sys.Ports().LptPortCount(), 2);
    EXPECT_EQ(sys.Ports().LptPortName(0x378), "LPT1");
    ASSERT_TRUE(sys.Ports().PreparePort(0x378));
    EXPECT_EQ(sys.Registry().QueryLptPortOwner(0x378), 1);
    test::LptHost host(sys.Io(), clock, 0x378);
    host.SetControl(host.Control() | 0x08);
    EXPECT_TRUE(host.CheckAttention(1));
    EXPECT_EQ(host.Identify(1), 262144u);
    EXPECT_TRUE(sys.Ports().RestorePort(0x378));
    EXPECT_EQ(sys.Registry().QueryLptPortOwner(0x378), 0);
    // Stop unregisters the process, so the registry no longer lists it.
    sys.Stop();
    EXPECT_FALSE(sys.Registry().Registered());
  }
  {
    // A default PortDriverChoice gives no working driver: Start fails, I/O is inert, nothing is
    // registered and no port can be prepared.
    PortSystem inert(clock, PortDriverChoice{}, reg);
    EXPECT_FALSE(inert.Start(getpid()));
    EXPECT_TRUE(inert.Io().IsInert());
    EXPECT_FALSE(inert.Registry().Registered());
    EXPECT_FALSE(inert.Ports().PreparePort(0x378));
  }
  // Removes this test's registry objects so none of them outlive it.
  PosixRegistryPlatform cleanup(reg);
  cleanup.Open();
  cleanup.Unlink();
}

}  // namespace
}  // namespace ks
