// What the program relies on from a port driver (the LPT port layer, the
// application registry, the PortIn/PortOut slots), checked against every
// PortDriver. Real ports are touched only where the machine has them: ppdev
// when a /dev/parport* device exists, direct port instructions only on the
// port KS_CONTRACT_RAW_LPT names (for example KS_CONTRACT_RAW_LPT=0x378).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "common/clock.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "hw/lpt_ports.hpp"
#include "hw/port_driver.hpp"
#include "hw/port_io.hpp"
#include "ipc/fake_lpt_driver.hpp"
#include "platform/ppdev_port_driver.hpp"
#include "platform/raw_port_driver.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// One driver, with what the test may do with it here.
class DriverUnderTest {
 public:
  virtual ~DriverUnderTest() = default;
  virtual PortDriver& Driver() = 0;

  std::string skip;    // the whole row cannot run here: why
  bool grants = true;  // ActivateDriver's answer
  // A port whose data, status and control registers the test may use (0:
  // none, for the reason given).
  std::uint16_t port = 0;
  std::string why_no_port;
  // An address no port decodes that the test may read (0: none may be read).
  std::uint16_t unmapped = 0;
  // Whether the driver holds its claim of LPTn (empty: it keeps none that
  // can be seen).
  std::function<bool(int)> claimed;
};

class InertRow final : public DriverUnderTest {
 public:
  InertRow() {
    grants = false;
    why_no_port = "the inert driver reaches no port";
    unmapped = 0x378;  // reads nothing from the machine
  }
  PortDriver& Driver() override { return driver_; }

 private:
  InertPortDriver driver_;
};

class VirtualRow final : public DriverUnderTest {
 public:
  VirtualRow() {
    bus_.AddPort(0x378, emu::PortKind::kEcp);
    bus_.AddPort(0x278, emu::PortKind::kStandard);
    bus_.AddPort(0x3BC, emu::PortKind::kStandard, false);  // found by probing only
    port = 0x378;
    unmapped = 0x2E8;
    claimed = [this](int lpt) {
      const auto& c = driver_.Claimed();
      return std::find(c.begin(), c.end(), lpt) != c.end();
    };
  }
  PortDriver& Driver() override { return driver_; }

 private:
  FakeClock clock_;
  emu::VirtualLptBus bus_{clock_};
  emu::VirtualPortDriver driver_{bus_};
};

class FakeLptRow final : public DriverUnderTest {
 public:
  FakeLptRow() {
    why_no_port =
        "the registry's fake lists ports for its bookkeeping only; no registers are behind them";
    unmapped = 0x2E8;
  }
  PortDriver& Driver() override { return driver_; }

 private:
  test::FakeLptDriver driver_;
};

// ppdev over a folder laid out like /dev and the kernel's parport tree, with
// plain files for device nodes: listing, grant and claim bookkeeping run
// through the real code; a claim itself fails as on a node that is no port.
class PpdevTreeRow final : public DriverUnderTest {
 public:
  PpdevTreeRow() : driver_(Tree()) {
    why_no_port = "the device nodes are plain files: claims fail and registers read 0xFF";
    unmapped = 0x2E8;
  }
  PortDriver& Driver() override { return driver_; }

 private:
  PpdevOptions Tree() {
    for (int i : {0, 1}) {
      fs::create_directories(root_ / "proc" / ("parport" + std::to_string(i)));
      std::ofstream(root_ / "proc" / ("parport" + std::to_string(i)) / "base-addr")
          << (i == 0 ? "888\t1912\n" : "632\t-1\n");
    }
    fs::create_directories(root_ / "dev");
    std::ofstream(root_ / "dev" / "parport0") << "";
    std::ofstream(root_ / "dev" / "parport1") << "";
    return {(root_ / "dev").string(), (root_ / "proc").string(), false};
  }
  test::TempFolder folder_{"ks-contract-ppdev"};
  fs::path root_{folder_.path()};
  PpdevPortDriver driver_;
};

class PpdevRow final : public DriverUnderTest {
 public:
  PpdevRow() {
    if (!PpdevPortDriver::Available()) {
      skip = "no /dev/parport* device on this machine";
      return;
    }
    driver_ = std::make_unique<PpdevPortDriver>();
    if (!driver_->ActivateDriver()) {
      skip = "/dev/parport* exists but cannot be opened (the user needs access to it)";
      return;
    }
    for (int lpt = 1; lpt <= PpdevPortDriver::kMaxPorts && port == 0; ++lpt)
      port = driver_->GetParallelBaseAddress(lpt);
    why_no_port = "no ppdev port has a base address in /proc/sys/dev/parport";
    unmapped = 0x2E8;
    claimed = [this](int lpt) { return driver_->Claimed(lpt); };
  }
  PortDriver& Driver() override { return *driver_; }

 private:
  std::unique_ptr<PpdevPortDriver> driver_;
};

// Never pokes an I/O port this machine did not name.
class RawRow final : public DriverUnderTest {
 public:
  RawRow() {
    const char* named = std::getenv("KS_CONTRACT_RAW_LPT");
    if (named == nullptr || *named == '\0') {
      skip = "set KS_CONTRACT_RAW_LPT to the base address of a parallel port this test may use";
      return;
    }
    char* end = nullptr;
    const unsigned long base = std::strtoul(named, &end, 0);
    if (*end != '\0' || base == 0 || base > 0xFFF8) {
      skip = std::string("KS_CONTRACT_RAW_LPT=") + named + " is no port address";
      return;
    }
    if (!RawPortDriver::Permitted()) {
      skip = "the kernel refuses port instructions (root or CAP_SYS_RAWIO, no lockdown)";
      return;
    }
    port = static_cast<std::uint16_t>(base);
  }
  PortDriver& Driver() override { return driver_; }

 private:
  RawPortDriver driver_;
};

struct DriverRow {
  const char* name;
  std::function<std::unique_ptr<DriverUnderTest>()> make;
};

void PrintTo(const DriverRow& row, std::ostream* os) {
  *os << row.name;
}

class PortDriverContract : public ::testing::TestWithParam<DriverRow> {
 protected:
  void SetUp() override {
    row_ = GetParam().make();
    if (!row_->skip.empty()) GTEST_SKIP() << row_->skip;
    driver_ = &row_->Driver();
  }
  // "Does not exist" has two spellings.
  std::uint16_t Base(int lpt) {
    const std::uint16_t b = driver_->GetParallelBaseAddress(lpt);
    return b == 0xFFFF ? 0 : b;
  }

  std::unique_ptr<DriverUnderTest> row_;
  PortDriver* driver_ = nullptr;
};

// The registry and the LPT port layer release and reactivate the driver
// around every base-address lookup.
TEST_P(PortDriverContract, GrantIsRepeatable) {
  EXPECT_EQ(driver_->ActivateDriver(), row_->grants);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(driver_->ReleaseDriver(), 1);
    EXPECT_EQ(driver_->ActivateDriver(), row_->grants);
  }
}

// Base addresses are asked for between ReleaseDriver and ActivateDriver.
TEST_P(PortDriverContract, ListsPortsTheSameWithAndWithoutTheGrant) {
  driver_->ActivateDriver();
  std::uint16_t listed[9] = {};
  std::set<std::uint16_t> distinct;
  int present = 0;
  for (int lpt = 1; lpt <= 8; ++lpt) {
    listed[lpt] = Base(lpt);
    if (listed[lpt] != 0) {
      ++present;
      distinct.insert(listed[lpt]);
    }
  }
  EXPECT_EQ(static_cast<int>(distinct.size()), present) << "two LPT numbers share a base";
  for (int lpt : {-1, 0, 9, 100}) EXPECT_EQ(Base(lpt), 0) << "LPT" << lpt;

  driver_->ReleaseDriver();
  for (int lpt = 1; lpt <= 8; ++lpt) EXPECT_EQ(Base(lpt), listed[lpt]) << "released, LPT" << lpt;
  driver_->ActivateDriver();
  for (int lpt = 1; lpt <= 8; ++lpt) EXPECT_EQ(Base(lpt), listed[lpt]) << "again, LPT" << lpt;
}

// The registry releases a port before acquiring it, releases it again when
// its own bookkeeping fails, and treats anything but 0 as "not released".
TEST_P(PortDriverContract, ReleaseAlwaysReleases) {
  driver_->ActivateDriver();
  for (int lpt : {1, 2, 8}) {
    SCOPED_TRACE(lpt);
    EXPECT_EQ(driver_->ReleaseLPTport(lpt), 0);  // never acquired
    driver_->AcquireLPTport(lpt);
    driver_->AcquireLPTport(lpt);
    if (row_->claimed && Base(lpt) != 0) {
      EXPECT_TRUE(row_->claimed(lpt));
    }
    EXPECT_EQ(driver_->ReleaseLPTport(lpt), 0);
    if (row_->claimed) {
      EXPECT_FALSE(row_->claimed(lpt));
    }
    EXPECT_EQ(driver_->ReleaseLPTport(lpt), 0);  // twice
  }
  for (int lpt : {0, 9, -1}) {
    SCOPED_TRACE(lpt);
    driver_->AcquireLPTport(lpt);
    EXPECT_EQ(driver_->ReleaseLPTport(lpt), 0);
  }
}

// The slots the driver binds reach the same registers as its own calls; a
// driver that grants nothing binds the inert slots.
TEST_P(PortDriverContract, SlotsReachWhatTheDriverReaches) {
  driver_->ActivateDriver();
  PortIo io;
  io.Bind(nullptr, nullptr, nullptr);
  driver_->BindSlots(io);
  EXPECT_EQ(io.IsInert(), !row_->grants);
  if (row_->unmapped != 0) {
    EXPECT_EQ(io.PortIn(row_->unmapped), driver_->InPortb(row_->unmapped));
  }
  if (row_->port == 0) return;
  const std::uint16_t data = row_->port + lpt::kData, control = row_->port + lpt::kControl;
  const std::uint8_t saved_data = driver_->InPortb(data), saved_control = driver_->InPortb(control);
  driver_->OutPortb(control, saved_control & ~lpt::kDirection);
  io.PortOut(data, 0x5A);
  EXPECT_EQ(driver_->InPortb(data), 0x5A);
  driver_->OutPortb(data, 0xA5);
  EXPECT_EQ(io.PortIn(data), 0xA5);
  EXPECT_EQ(io.PortIn(row_->port + lpt::kStatus), driver_->InPortb(row_->port + lpt::kStatus));
  driver_->OutPortb(data, saved_data);
  driver_->OutPortb(control, saved_control);
}

// What LptPorts finds a port by: a data register that keeps what was written
// (forward direction), control bits 0..3 that read back, and a status
// register that does not follow writes (one that does is memory).
TEST_P(PortDriverContract, RegistersReadBackLikeAPort) {
  if (row_->port == 0) GTEST_SKIP() << row_->why_no_port;
  driver_->ActivateDriver();
  PortIo io;
  driver_->BindSlots(io);
  const std::uint16_t a = row_->port;
  const std::uint8_t saved_data = io.PortIn(a + lpt::kData);
  const std::uint8_t saved_control = io.PortIn(a + lpt::kControl);
  const std::uint8_t forward = saved_control & 0xF0 & ~lpt::kDirection;

  io.PortOut(a + lpt::kControl, forward | (saved_control & 0x0F));
  for (std::uint8_t v : {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x80}) {
    io.PortOut(a + lpt::kData, v);
    EXPECT_EQ(io.PortIn(a + lpt::kData), v) << "data " << int{v};
  }
  for (std::uint8_t v : {0x0, 0x5, 0xA, 0xF}) {
    io.PortOut(a + lpt::kControl, forward | v);
    EXPECT_EQ(io.PortIn(a + lpt::kControl) & 0x0F, v) << "control " << int{v};
  }
  io.PortOut(a + lpt::kControl, forward | (saved_control & 0x0F));
  LptPorts ports(io, *driver_);
  EXPECT_TRUE(ports.RegisterEchoTest(a, lpt::kData));
  EXPECT_FALSE(ports.RegisterEchoTest(a, lpt::kStatus));

  io.PortOut(a + lpt::kData, saved_data);
  io.PortOut(a + lpt::kControl, saved_control);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PortDriverContract,
    ::testing::Values(DriverRow{"Inert", [] { return std::make_unique<InertRow>(); }},
                      DriverRow{"VirtualBus", [] { return std::make_unique<VirtualRow>(); }},
                      DriverRow{"FakeLpt", [] { return std::make_unique<FakeLptRow>(); }},
                      DriverRow{"PpdevOverAFolder",
                                [] { return std::make_unique<PpdevTreeRow>(); }},
                      DriverRow{"Ppdev", [] { return std::make_unique<PpdevRow>(); }},
                      DriverRow{"Raw", [] { return std::make_unique<RawRow>(); }}),
    [](const ::testing::TestParamInfo<DriverRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ks
