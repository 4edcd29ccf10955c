/*
 * Tests AppRegistry by giving several App objects one MemoryRegistryShared block, each with its
 * own fake driver, clock and registry. They read the results back through a RegistryBlock view of
 * the same bytes. Some tests write hostile values straight into the block with PutI32 and memset
 * to check that counts are clamped and dead or damaged entries are cleaned. FailingPlatform covers
 * a registry that gets no shared objects or is refused them. Every port call here comes after
 * Register, because an unregistered registry answers -1.
 */
#include "ipc/app_registry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ipc/fake_lpt_driver.hpp"
#include "support/memory_registry_platform.hpp"

namespace ks {
namespace {

using registry::kEntriesOffset;
using registry::kEntrySize;

// One application: its own driver, port layer and registry over a shared block.
struct App {
  // Every platform wraps the same shared memory under its own id, so all apps see one block. The
  // hook keeps each diagnostic text in order for exact comparison.
  App(MemoryRegistryShared& shared, std::int32_t id) : platform(shared, id), identity(id) {
    registry.SetDiagnosticHook([this](const std::string& t) { diagnostics.push_back(t); });
  }
  // The start time 1000 shows up in the hidden window name that the registry builds, as checked
  // against the prefix further down.
  FakeClock clock{1000};
  test::FakeLptDriver driver;
  PortIo io;
  // Members are initialized in declaration order, so ports must stay after io and driver, and
  // registry after platform, ports and clock.
  LptPorts ports{io, driver};
  MemoryRegistryPlatform platform;
  AppRegistry registry{platform, ports, clock};
  std::int32_t identity;
  std::vector<std::string> diagnostics;
  bool Register() { return registry.RegisterApplication(identity); }
};

struct Shared {
  MemoryRegistryShared mem;
  // The view reads the bytes when asked: a view taken before a later registration already shows
  // the new count.
  RegistryBlock Block() { return RegistryBlock(mem.block); }
  std::unique_ptr<App> Make(std::int32_t id) { return std::make_unique<App>(mem, id); }
};

// Copies v's four bytes in host order at off, the way the tests expect the registry's 32-bit
// fields to be stored.
void PutI32(MemoryRegistryShared& m, std::size_t off, std::int32_t v) {
  std::memcpy(&m.block[off], &v, 4);
}

TEST(AppRegistry, FirstRegistrationSetsUpTheHeaderLaterOnesKeepIt) {
  Shared s;
  auto a = s.Make(101);
  ASSERT_TRUE(a->Register());
  RegistryBlock b = s.Block();
  EXPECT_EQ(s.mem.block[0], 0x00);
  EXPECT_EQ(s.mem.block[1], 0x01);  // layout mark 256, little-endian
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(b.DriverFlag(), 1);
  EXPECT_EQ(b.Identity(0), 101);
  EXPECT_EQ(b.HiddenName(0), a->registry.HiddenWindowName());
  // rfind from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(a->registry.HiddenWindowName().rfind("ApphiddenWindowUniqueName_1000_", 0), 0u);
  ASSERT_EQ(a->registry.AcquireLptPort(0x378), 0);

  auto b2 = s.Make(202);
  ASSERT_TRUE(b2->Register());
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Identity(1), 202);
  EXPECT_TRUE(b.Holds(0, 1));  // A's entry survived B's registration
  // The owner query answers 1 for the caller, 0 for nobody and -1 for another application; here A
  // holds LPT1, so B gets -1.
  EXPECT_EQ(b2->registry.QueryLptPortOwner(0x378), -1);
}

TEST(AppRegistry, AcquireReleaseAndQuery) {
  Shared s;
  auto a = s.Make(1);
  auto b = s.Make(2);
  ASSERT_TRUE(a->Register());
  ASSERT_TRUE(b->Register());
  RegistryBlock blk = s.Block();

  EXPECT_EQ(a->registry.AcquireLptPort(0x378), 0);
  EXPECT_EQ(a->registry.AcquireLptPort(0x378), 0);  // twice: one list entry
  EXPECT_EQ(blk.Lpt(0, 0), 1);
  EXPECT_EQ(blk.Lpt(0, 1), 0);
  // Only the first acquire reaches the driver, with a release before the acquire; the repeat finds
  // LPT1 already listed and makes no call.
  EXPECT_EQ(a->driver.calls, (std::vector<std::string>{"release 1", "acquire 1"}));
  EXPECT_EQ(a->registry.QueryLptPortOwner(0x378), 1);
  EXPECT_EQ(a->registry.QueryLptPortOwner(0x278), 0);

  a->driver.calls.clear();
  // 0x2BC is neither of the fake driver's bases (0x378, 0x278), so the call succeeds without
  // listing anything.
  EXPECT_EQ(a->registry.AcquireLptPort(0x2BC), 0);  // not an LPT base: lists untouched
  EXPECT_EQ(blk.Lpt(0, 1), 0);
  EXPECT_TRUE(a->driver.calls.empty());

  EXPECT_EQ(b->registry.AcquireLptPort(0x378), -1);
  EXPECT_EQ(b->registry.ReleaseLptPortByAddress(0x378), -1);
  // The texts name the LPT number that matches the address, not the address itself.
  EXPECT_EQ(b->diagnostics, (std::vector<std::string>{"Port LPT1 acquiring failed!.",
                                                      "Port LPT1 release failed!."}));
  EXPECT_EQ(std::count(b->driver.calls.begin(), b->driver.calls.end(), "acquire 1"),
            0);  // never claimed
  EXPECT_EQ(b->registry.AcquireLptPort(0x278), 0);
  EXPECT_EQ(blk.Lpt(1, 0), 2);

  EXPECT_EQ(a->registry.ReleaseLptPortByAddress(0x378), 0);
  EXPECT_EQ(blk.Lpt(0, 0), 0);
  // Releasing a port that no entry lists still counts as success.
  EXPECT_EQ(a->registry.ReleaseLptPortByAddress(0x378), 0);  // nobody holds it
  EXPECT_EQ(b->registry.AcquireLptPort(0x378), 0);
  EXPECT_EQ(blk.Lpt(1, 1), 1);
  // B's list was [2, 1]; removing 2 shifts 1 into slot 0 and zeroes the slot it left.
  EXPECT_EQ(b->registry.ReleaseLptPortByAddress(0x278), 0);  // later numbers move up
  EXPECT_EQ(blk.Lpt(1, 0), 1);
  EXPECT_EQ(blk.Lpt(1, 1), 0);
}

TEST(AppRegistry, DeadApplicationIsCleanedAndItsPortsFreed) {
  Shared s;
  auto a = s.Make(1);
  auto b = s.Make(2);
  auto c = s.Make(3);
  ASSERT_TRUE(a->Register());
  ASSERT_TRUE(b->Register());
  ASSERT_TRUE(c->Register());
  ASSERT_EQ(a->registry.AcquireLptPort(0x378), 0);
  ASSERT_EQ(b->registry.AcquireLptPort(0x278), 0);
  EXPECT_EQ(c->registry.AcquireLptPort(0x378), -1);
  // Die makes the platform's liveness mark vanish, so other registries treat A and B as dead on
  // their next locked operation.
  a->platform.Die();
  b->platform.Die();
  c->driver.calls.clear();
  EXPECT_EQ(c->registry.AcquireLptPort(0x378), 0);
  // Cleaning frees each dead entry's ports (A's LPT1, B's LPT2), then C's own acquire does its
  // usual release then acquire.
  EXPECT_EQ(c->driver.calls,
            (std::vector<std::string>{"release 1", "release 2", "release 1", "acquire 1"}));
  RegistryBlock blk = s.Block();
  ASSERT_EQ(blk.Count(), 1);
  EXPECT_EQ(blk.Identity(0), 3);
  EXPECT_EQ(blk.Lpt(0, 0), 1);
}

TEST(AppRegistry, SixteenApplicationsAtMost) {
  Shared s;
  std::vector<std::unique_ptr<App>> apps;
  for (int i = 1; i <= 16; ++i) {
    apps.push_back(s.Make(i));
    ASSERT_TRUE(apps.back()->Register()) << i;
  }
  auto extra = s.Make(17);
  EXPECT_FALSE(extra->Register());
  EXPECT_EQ(s.Block().Count(), 16);
  ASSERT_EQ(extra->diagnostics.size(), 2u);
  EXPECT_EQ(extra->diagnostics[0],
            "Maximum of 16 running applications are allowed. There was try\r\nto exceed maximum "
            "number of running "
            "applications.");
  EXPECT_EQ(extra->diagnostics[1], "Maximum of 16 running applications are allowed.");
  // With no entry of its own there is no list to hold the port in.
  EXPECT_EQ(extra->registry.AcquireLptPort(0x378), -1);  // no entry to hold it in

  // One leaves: the next registration gets its slot.
  EXPECT_TRUE(apps[3]->registry.UnregisterApplication());
  EXPECT_TRUE(extra->Register());
  // Later entries move up over the freed slot, so the new registration is appended as the last of
  // the 16.
  EXPECT_EQ(s.Block().Identity(15), 17);
}

TEST(AppRegistry, UnregisterReleasesPortsAndDriver) {
  Shared s;
  auto a = s.Make(1);
  auto b = s.Make(2);
  ASSERT_TRUE(a->Register());
  ASSERT_TRUE(b->Register());
  ASSERT_EQ(a->registry.AcquireLptPort(0x378), 0);
  ASSERT_EQ(a->registry.AcquireLptPort(0x278), 0);
  a->driver.calls.clear();
  // Only the driver release count before the call is compared, so any earlier releases do not
  // matter.
  const int releases = a->driver.driver_releases;
  EXPECT_TRUE(a->registry.UnregisterApplication());
  EXPECT_EQ(a->driver.calls, (std::vector<std::string>{"release 1", "release 2"}));
  EXPECT_GT(a->driver.driver_releases, releases);
  EXPECT_FALSE(a->registry.Registered());
  RegistryBlock blk = s.Block();
  EXPECT_EQ(blk.Count(), 1);
  EXPECT_EQ(blk.Identity(0), 2);
  EXPECT_EQ(blk.DriverFlag(), 1);
  EXPECT_EQ(b->registry.AcquireLptPort(0x378), 0);
  EXPECT_TRUE(b->registry.UnregisterApplication());
  EXPECT_EQ(blk.Count(), 0);
  EXPECT_EQ(blk.DriverFlag(), 0);  // the last one clears it

  // Not registered (any more): everything fails.
  EXPECT_EQ(a->registry.AcquireLptPort(0x378), -1);
  EXPECT_EQ(a->registry.ReleaseLptPortByAddress(0x378), -1);
  EXPECT_EQ(a->registry.QueryLptPortOwner(0x378), -1);
  EXPECT_FALSE(a->registry.UnregisterApplication());
}

TEST(AppRegistry, UnregisterWithoutOwnEntryKeepsTheObject) {
  Shared s;
  auto a = s.Make(1);
  ASSERT_TRUE(a->Register());
  // Offset kEntriesOffset is entry 0's identity field, so A can no longer find its own entry.
  PutI32(s.mem, kEntriesOffset, 99);  // someone overwrote our identity
  EXPECT_FALSE(a->registry.UnregisterApplication());
  EXPECT_EQ(a->diagnostics.back(), "Invalid App handle \"1\" during driver deactivation.");
  EXPECT_TRUE(a->registry.Registered());
}

TEST(AppRegistry, LockTimeOutAndDriverFailure) {
  Shared s;
  auto a = s.Make(1);
  ASSERT_TRUE(a->Register());
  s.mem.lock_times_out = true;
  EXPECT_FALSE(a->Register());
  EXPECT_EQ(a->registry.AcquireLptPort(0x378), -1);
  EXPECT_EQ(a->registry.ReleaseLptPortByAddress(0x378), -1);
  EXPECT_EQ(a->registry.QueryLptPortOwner(0x378), 0);
  // Register, acquire and release each report the lock timeout once, while the owner query quietly
  // answers 0.
  EXPECT_EQ(a->diagnostics, (std::vector<std::string>(3, "MUTEX timeout.")));
  s.mem.lock_times_out = false;

  auto b = s.Make(2);
  // ActivateDriver now returns false, so registration fails after the entry has been written.
  b->driver.active = false;
  EXPECT_FALSE(b->Register());
  EXPECT_EQ(b->diagnostics, (std::vector<std::string>{"Driver activation failed."}));
  EXPECT_EQ(s.Block().Count(), 2);  // the entry stays until the controller unregisters
  EXPECT_TRUE(b->registry.UnregisterApplication());
  EXPECT_EQ(s.Block().Count(), 1);
}

TEST(AppRegistry, HostileBlockIsClampedAndCleaned) {
  struct Case {
    const char* name;
    std::int32_t count;
    int expect_count;
  };
  for (const Case& c :
       {Case{"count above 16", 1000, 16}, Case{"negative count", -5, 0}, Case{"count 3", 3, 3}}) {
    SCOPED_TRACE(c.name);
    Shared s;
    // Entries that look alive (their names are on the liveness list) with
    // garbage in their lists and names.
    for (int e = 0; e < 16; ++e) {
      // Each entry is kEntrySize bytes. Its identity is at +0, its 256-byte hidden name at +8, and
      // eight 32-bit LPT numbers at +464.
      const std::size_t at = kEntriesOffset + static_cast<std::size_t>(e) * kEntrySize;
      PutI32(s.mem, at, 1000 + e);
      std::memset(&s.mem.block[at + 8], 'x', 256);  // no terminating 0
      // Odd entries start with 9, which makes their whole list empty. Even ones keep 2, 1 and stop
      // at the -1.
      const std::int32_t lpts[8] = {e % 2 ? 9 : 2, 1, -1, 0x7FFFFFFF, 3, 3, 3, 3};
      std::memcpy(&s.mem.block[at + 464], lpts, sizeof lpts);
    }
    // Names are read as at most 255 bytes, so the unterminated run of 'x' becomes this
    // 255-character name and counts as alive.
    s.mem.alive.insert(std::string(255, 'x'));
    // Offset 4 holds the entry count.
    PutI32(s.mem, 4, c.count);
    s.mem.created = true;
    auto a = s.Make(1);
    a->Register();
    RegistryBlock blk = s.Block();
    EXPECT_LE(blk.Count(), 16);
    // Entry 0 keeps LPT1 whenever any entry survives, so A sees another owner; with no entries
    // nobody holds it.
    EXPECT_EQ(a->registry.QueryLptPortOwner(0x378), c.expect_count > 0 ? -1 : 0);
    const int n = blk.Count();
    // The clamped count plus A's own entry, unless the block is full: 3 gives 4, -5 gives 0 + 1,
    // and 1000 gives 16 with A left out.
    EXPECT_EQ(n, c.expect_count == 16 ? 16 : c.expect_count + 1);
    for (int e = 0; e < c.expect_count; ++e) {
      SCOPED_TRACE(e);
      // A list that starts with 9 is empty; the others end before the -1.
      const std::vector<int> want =
          e % 2 ? std::vector<int>(8, 0) : std::vector<int>{2, 1, 0, 0, 0, 0, 0, 0};
      std::vector<int> got;
      for (int slot = 0; slot < 8; ++slot) got.push_back(blk.Lpt(e, slot));
      EXPECT_EQ(got, want);
      EXPECT_EQ(blk.HiddenName(e).size(), 255u);
    }
  }
}

TEST(AppRegistry, EntriesWithUncheckableNamesAreDead) {
  Shared s;
  auto a = s.Make(1);
  ASSERT_TRUE(a->Register());
  // Another "application" whose hidden window name is no valid mark name.
  const std::size_t at = kEntriesOffset + kEntrySize;
  PutI32(s.mem, at, 77);
  // A name that cannot be checked as a liveness mark makes the entry dead, even though it holds a
  // port.
  std::strcpy(reinterpret_cast<char*>(&s.mem.block[at + 8]), "../../etc/passwd");
  // Entry 1 lists LPT1; because it is cleaned away, A's acquire succeeds and the count drops back
  // to 1.
  PutI32(s.mem, at + 464, 1);
  PutI32(s.mem, 4, 2);
  EXPECT_EQ(a->registry.AcquireLptPort(0x378), 0);
  EXPECT_EQ(s.Block().Count(), 1);
}

// The registry's block wiped under an application that holds a port: its
// next acquire makes its entry again instead of failing from then on.
TEST(AppRegistry, AnEntryWipedUnderItsApplicationIsMadeAgain) {
  Shared s;
  auto a = s.Make(1);
  ASSERT_TRUE(a->Register());
  ASSERT_EQ(a->registry.AcquireLptPort(0x378), 0);
  // This wipes the header as well as A's entry.
  s.mem.block.fill(0);
  EXPECT_EQ(a->registry.AcquireLptPort(0x378), 0);
  EXPECT_EQ(s.Block().Count(), 1);
  EXPECT_EQ(s.Block().Identity(0), 1);
  EXPECT_TRUE(s.Block().Holds(0, 1));
}

class FailingPlatform final : public RegistryPlatform {
 public:
  explicit FailingPlatform(bool refuse = false) : refuse_(refuse) {}
  RegistryOpenResult Open() override {
    // The message and code 13 come back through SetupError and the diagnostic the test expects.
    RegistryOpenResult r{false, false, "/ks0_x belongs to another user", 13};
    r.refuse = refuse_;
    return r;
  }
  std::span<std::uint8_t> Block() override { return {}; }
  // Lock always fails, yet the standalone registry below still works, so it must not lock when it
  // has no shared objects.
  LockResult Lock(std::uint32_t) override { return LockResult::kFailed; }
  void Unlock() override {}
  void Close() override {}
  int CreateAliveMark(const std::string&) override { return 0; }
  void DestroyAliveMark() override {}
  bool IsAlive(const std::string&) override { return true; }
  std::int32_t MarkHandle() override { return 1; }

 private:
  bool refuse_;
};

TEST(AppRegistry, WithoutSharedObjectsRunsOnItsOwn) {
  FakeClock clock;
  test::FakeLptDriver driver;
  PortIo io;
  LptPorts ports(io, driver);
  FailingPlatform platform;
  AppRegistry registry(platform, ports, clock);
  std::vector<std::string> diagnostics;
  registry.SetDiagnosticHook([&](const std::string& t) { diagnostics.push_back(t); });
  EXPECT_TRUE(registry.RegisterApplication(5));
  EXPECT_FALSE(registry.Shared());
  EXPECT_EQ(registry.SetupError(), "/ks0_x belongs to another user");
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{
                "Error creating shared memory Unique_Zelkor_and_Sim_memblock_name (13)"}));
  // On its own the registry acquires without first releasing, unlike the shared case, and owns the
  // port at once.
  EXPECT_EQ(registry.AcquireLptPort(0x378), 0);
  EXPECT_EQ(registry.QueryLptPortOwner(0x378), 1);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"acquire 1"}));
  EXPECT_TRUE(registry.UnregisterApplication());
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"acquire 1", "release 1"}));
}

// Objects that other processes use and this one cannot work with: it does
// not arbitrate on its own beside them, and leaves the driver alone.
TEST(AppRegistry, RefusedObjectsLeaveItUnregistered) {
  FakeClock clock;
  test::FakeLptDriver driver;
  PortIo io;
  LptPorts ports(io, driver);
  // With refuse set, registration fails and the driver is never activated or released.
  FailingPlatform platform(true);
  AppRegistry registry(platform, ports, clock);
  EXPECT_FALSE(registry.RegisterApplication(5));
  EXPECT_TRUE(registry.Refused());
  EXPECT_FALSE(registry.Registered());
  EXPECT_EQ(registry.AcquireLptPort(0x378), -1);
  EXPECT_EQ(driver.driver_releases, 0);
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace ks
