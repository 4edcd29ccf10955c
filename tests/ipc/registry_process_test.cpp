// The registry between real processes: each application is a child process
// driven over a pair of pipes, so it can be killed at any point.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ipc/app_registry.hpp"
#include "ipc/fake_lpt_driver.hpp"
#include "platform/posix_registry_platform.hpp"
#include "platform/system_clock.hpp"
#include "support/shared_object_damage.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// A child process running one application.
class Agent {
 public:
  // `runtime_dir`: the child's XDG_RUNTIME_DIR; empty = none, nullopt = as ours.
  explicit Agent(const PosixRegistryOptions& options,
                 const std::optional<std::string>& runtime_dir = std::nullopt) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      if (runtime_dir && runtime_dir->empty()) unsetenv("XDG_RUNTIME_DIR");
      if (runtime_dir && !runtime_dir->empty()) setenv("XDG_RUNTIME_DIR", runtime_dir->c_str(), 1);
      Serve(options, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~Agent() { Kill(); }

  // Runs one operation in the child: R register, U unregister, A/L/Q acquire,
  // release, query of an address, M/N take and give back the raw lock.
  int Call(char op, int arg = 0) {
    const int msg[2] = {op, arg};
    if (write(to_, msg, sizeof msg) != sizeof msg) return -99;
    int result = -98;
    if (read(from_, &result, sizeof result) != sizeof result) return -97;
    return result;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(to_);
    close(from_);
    pid_ = -1;
  }

 private:
  [[noreturn]] static void Serve(const PosixRegistryOptions& options, int in, int out) {
    SystemClock clock;
    test::FakeLptDriver driver;
    PortIo io;
    LptPorts ports(io, driver);
    PosixRegistryPlatform platform(options);
    auto registry = std::make_unique<AppRegistry>(platform, ports, clock);
    int msg[2];
    while (read(in, msg, sizeof msg) == sizeof msg) {
      int r = 0;
      switch (msg[0]) {
        case 'R':
          r = registry->RegisterApplication(static_cast<std::int32_t>(getpid())) ? 1 : 0;
          break;
        case 'U': r = registry->UnregisterApplication() ? 1 : 0; break;
        case 'A': r = registry->AcquireLptPort(static_cast<std::uint16_t>(msg[1])); break;
        case 'L': r = registry->ReleaseLptPortByAddress(static_cast<std::uint16_t>(msg[1])); break;
        case 'Q': r = registry->QueryLptPortOwner(static_cast<std::uint16_t>(msg[1])); break;
        case 'M':
          r = platform.Open().ok && platform.Lock(3000) == LockResult::kLocked ? 0 : -1;
          break;
        case 'N': platform.Unlock(); break;
        default: r = -1;
      }
      if (write(out, &r, sizeof r) != sizeof r) break;
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

class RegistryProcesses : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    options_.tag = "t" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_";
  }
  void TearDown() override {
    agents_.clear();
    PosixRegistryPlatform(options_).Unlink();
  }
  Agent& Spawn(const std::optional<std::string>& runtime_dir = std::nullopt) {
    agents_.push_back(std::make_unique<Agent>(options_, runtime_dir));
    return *agents_.back();
  }
  PosixRegistryPlatform Inspector() { return PosixRegistryPlatform(options_); }
  // Reads the block's entry count through a platform of our own.
  int Count() {
    PosixRegistryPlatform p(options_);
    if (!p.Open().ok || p.Lock(3000) != LockResult::kLocked) return -1;
    const int n = RegistryBlock(p.Block()).Count();
    p.Unlock();
    return n;
  }

  // The shared objects of this test's registry that exist now.
  int Objects() {
    const std::string block = Inspector().BlockObjectName();
    const std::string prefix =
        block.substr(1, block.size() - 1 - std::string(AppRegistry::kBlockName).size());
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm"))
      n += e.path().filename().string().starts_with(prefix);
    return n;
  }

  // Liveness marks of this test's registry that exist now.
  int Marks() {
    const std::string prefix = Inspector().MarkObjectName("").substr(1);
    const std::string head = prefix.substr(0, prefix.size() - 6);  // less ".alive"
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
      const std::string name = e.path().filename().string();
      n += name.starts_with(head) && name.ends_with(".alive");
    }
    return n;
  }

  PosixRegistryOptions options_;
  std::vector<std::unique_ptr<Agent>> agents_;
};

TEST_F(RegistryProcesses, HeaderIsSetUpOnceAndPortsAreExclusive) {
  Agent& a = Spawn();
  Agent& b = Spawn();
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(a.Call('A', 0x378), 0);
  ASSERT_EQ(b.Call('R'), 1);  // finds the block as A left it
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(b.Call('Q', 0x378), -1);
  EXPECT_EQ(b.Call('A', 0x378), -1);
  EXPECT_EQ(a.Call('Q', 0x378), 1);
  EXPECT_EQ(a.Call('A', 0x378), 0);  // twice: still one entry
  EXPECT_EQ(a.Call('L', 0x378), 0);
  EXPECT_EQ(b.Call('Q', 0x378), 0);
  EXPECT_EQ(b.Call('L', 0x378), 0);  // nobody holds it
  EXPECT_EQ(b.Call('A', 0x378), 0);
  EXPECT_EQ(a.Call('U'), 1);
  EXPECT_EQ(Count(), 1);
}

TEST_F(RegistryProcesses, SeventeenthApplicationGetsNoEntry) {
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Spawn().Call('R'), 1) << i;
  Agent& last = Spawn();
  EXPECT_EQ(last.Call('R'), 0);
  EXPECT_EQ(Count(), 16);
  agents_[0]->Kill();  // a dead one's slot is freed by the next operation
  EXPECT_EQ(agents_[1]->Call('Q', 0x378), 0);
  EXPECT_EQ(last.Call('R'), 1);
  EXPECT_EQ(Count(), 16);
}

TEST_F(RegistryProcesses, KilledOwnersPortIsTakenOverAndStaleObjectsRenewed) {
  Agent& a = Spawn();
  Agent& b = Spawn();
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(b.Call('R'), 1);
  ASSERT_EQ(a.Call('A', 0x378), 0);
  EXPECT_EQ(b.Call('A', 0x378), -1);
  a.Kill();
  EXPECT_EQ(b.Call('A', 0x378), 0);
  EXPECT_EQ(b.Call('Q', 0x378), 1);
  EXPECT_EQ(Count(), 1);
  b.Kill();
  EXPECT_EQ(Marks(), 1);  // B's, whom nobody checked
  // Everybody is gone: the next application starts from a fresh block, and
  // no dead process's mark stays behind.
  Agent& c = Spawn();
  ASSERT_EQ(c.Call('R'), 1);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(c.Call('Q', 0x378), 0);
  EXPECT_EQ(Marks(), 1);
}

TEST_F(RegistryProcesses, LockOfAKilledHolderIsTakenOverAndALiveOneTimesOut) {
  Agent& a = Spawn();
  Agent& b = Spawn();
  Agent& holder = Spawn();
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(b.Call('R'), 1);
  ASSERT_EQ(holder.Call('M'), 0);
  holder.Kill();  // dies holding the lock
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(a.Call('A', 0x378), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));

  Agent& live = Spawn();
  ASSERT_EQ(live.Call('M'), 0);
  EXPECT_EQ(b.Call('A', 0x278), -1);  // after the 3000 ms time-out
  live.Call('N');
  EXPECT_EQ(b.Call('A', 0x278), 0);
  EXPECT_EQ(b.Call('Q', 0x378), -1);
}

// Instances of one user meet in one registry whatever their runtime folders:
// none of them takes another's registry for stale, and each sees the others'
// ports and liveness.
TEST_F(RegistryProcesses, RuntimeFolderPlaysNoPart) {
  const test::TempFolder d1("ks-registry-xdg"), d2("ks-registry-xdg");
  Agent& a = Spawn(d1.path());
  Agent& b = Spawn(d2.path());
  Agent& c = Spawn(std::string());  // no runtime folder at all
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(a.Call('A', 0x378), 0);
  ASSERT_EQ(b.Call('R'), 1);
  EXPECT_EQ(b.Call('Q', 0x378), -1);  // A is seen alive from B's folder
  EXPECT_EQ(b.Call('A', 0x378), -1);
  ASSERT_EQ(c.Call('R'), 1);
  EXPECT_EQ(c.Call('A', 0x378), -1);
  EXPECT_EQ(a.Call('Q', 0x378), 1);  // A still works on the registry the others use
  EXPECT_EQ(c.Call('A', 0x278), 0);
  EXPECT_EQ(a.Call('A', 0x278), -1);
  EXPECT_EQ(Count(), 3);
  a.Kill();  // and its death is seen from another folder
  EXPECT_EQ(b.Call('A', 0x378), 0);
  EXPECT_EQ(c.Call('Q', 0x378), -1);
  EXPECT_EQ(Count(), 2);
}

TEST_F(RegistryProcesses, ForeignOrOpenObjectsAreRefused) {
  Agent& a = Spawn();
  ASSERT_EQ(a.Call('R'), 1);  // keeps the objects in use
  PosixRegistryPlatform inspector = Inspector();
  ASSERT_TRUE(inspector.Open().ok);
  const std::string name = inspector.BlockObjectName();
  const int fd = shm_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0644), 0);
  PosixRegistryPlatform p1(options_);
  const RegistryOpenResult r1 = p1.Open();
  EXPECT_FALSE(r1.ok);
  EXPECT_NE(r1.error.find("permissions"), std::string::npos) << r1.error;
  ASSERT_EQ(fchmod(fd, 0600), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(fchown(fd, 1, 1), 0);
    PosixRegistryPlatform p2(options_);
    EXPECT_FALSE(p2.Open().ok);
    ASSERT_EQ(fchown(fd, 0, 0), 0);
  }
  close(fd);
  PosixRegistryPlatform p3(options_);
  EXPECT_TRUE(p3.Open().ok);
  p3.Close();

  // A block of the wrong size that others use: refused, the program is not
  // to run beside them. The one that uses it mends it at its next call.
  test::CutSharedObject(name, 100);
  PosixRegistryPlatform p4(options_);
  const RegistryOpenResult r4 = p4.Open();
  EXPECT_FALSE(r4.ok);
  EXPECT_TRUE(r4.refuse);
  EXPECT_NE(r4.error.find("wrong size (100 bytes, not 25369)"), std::string::npos) << r4.error;
  EXPECT_EQ(a.Call('Q', 0x378), 0);
  PosixRegistryPlatform p5(options_);
  EXPECT_TRUE(p5.Open().ok);
}

// Objects damaged while applications use them: the next call mends them at
// once (no crash, no mutex that stays unusable), and a wiped entry is made
// again by its application's next acquire.
TEST_F(RegistryProcesses, ObjectsDamagedInUseAreMended) {
  Agent& a = Spawn();
  Agent& b = Spawn();
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(b.Call('R'), 1);
  ASSERT_EQ(a.Call('A', 0x378), 0);
  const PosixRegistryPlatform names = Inspector();
  test::CutSharedObject(names.BlockObjectName(), 0);
  EXPECT_EQ(b.Call('Q', 0x378), 0);  // the entries went with the block
  EXPECT_EQ(a.Call('A', 0x378), 0);
  EXPECT_EQ(b.Call('A', 0x378), -1);

  test::ScribbleOverSharedObject(names.MutexObjectName());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(b.Call('Q', 0x378), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
  test::CutSharedObject(names.MutexObjectName(), 0);
  EXPECT_EQ(a.Call('L', 0x378), 0);
  EXPECT_EQ(b.Call('A', 0x378), 0);
  EXPECT_EQ(Count(), 2);
}

// The last application to leave removes the registry's objects.
TEST_F(RegistryProcesses, TheLastToLeaveRemovesTheObjects) {
  Agent& a = Spawn();
  Agent& b = Spawn();
  ASSERT_EQ(a.Call('R'), 1);
  ASSERT_EQ(b.Call('R'), 1);
  EXPECT_EQ(a.Call('U'), 1);
  EXPECT_EQ(Objects(), 5);  // block, mutex, init and users lock, B's mark
  EXPECT_EQ(b.Call('U'), 1);
  EXPECT_EQ(Objects(), 0);
}

// The lock objects sit in a folder every user may write to: one open to
// others, or another user's, is not used.
TEST_F(RegistryProcesses, LockObjectsOpenToOthersAreRefused) {
  for (const char* what : {"init", "users"}) {
    SCOPED_TRACE(what);
    const std::string name = Inspector().LockObjectName(what);
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0644), 0);
    PosixRegistryPlatform p1(options_);
    RegistryOpenResult r = p1.Open();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    ASSERT_EQ(fchmod(fd, 0600), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(fchown(fd, 1, 1), 0);
      PosixRegistryPlatform p2(options_);
      EXPECT_FALSE(p2.Open().ok);
      ASSERT_EQ(fchown(fd, 0, 0), 0);
    }
    close(fd);
    PosixRegistryPlatform p3(options_);
    EXPECT_TRUE(p3.Open().ok);
  }
}

}  // namespace
}  // namespace ks
