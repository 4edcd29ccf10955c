// What the application registry relies on from its platform, checked against
// both: the memory one the registry tests run on and the POSIX one the
// program uses. Two platforms over the same objects stand for two processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "ipc/registry_block.hpp"
#include "platform/posix_registry_platform.hpp"
#include "support/memory_registry_platform.hpp"

namespace ks {
namespace {

// Two platforms over one set of shared objects.
struct PlatformPair {
  // Gives two platforms over the same shared objects, so that one test can act as two processes.
  virtual ~PlatformPair() = default;
  virtual RegistryPlatform& First() = 0;
  virtual RegistryPlatform& Second() = 0;
};

struct MemoryPair final : PlatformPair {
  // Both platforms use this one shared store.
  MemoryRegistryShared shared;
  MemoryRegistryPlatform a{shared, 101}, b{shared, 102};
  RegistryPlatform& First() override { return a; }
  RegistryPlatform& Second() override { return b; }
};

struct PosixPair final : PlatformPair {
  // Counts the pairs made in this process, so each pair gets its own tag.
  static inline int made = 0;
  // Puts the process id and the counter in the tag, so that parallel test processes and successive
  // tests never open each other's objects.
  std::string tag = "regcontract" + std::to_string(getpid()) + "." + std::to_string(++made) + ".";
  PosixRegistryPlatform a{{tag}}, b{{tag}};
  // Closes both platforms first, then removes the named objects through a third platform with the
  // same tag.
  ~PosixPair() override {
    a.Close();
    b.Close();
    PosixRegistryPlatform({tag}).Unlink();
  }
  RegistryPlatform& First() override { return a; }
  RegistryPlatform& Second() override { return b; }
};

struct PlatformRow {
  const char* name;
  std::function<std::unique_ptr<PlatformPair>()> make;
};

class RegistryPlatformContract : public ::testing::TestWithParam<PlatformRow> {
 protected:
  // Closes both platforms before the pair is destroyed.
  void TearDown() override {
    p_->First().Close();
    p_->Second().Close();
  }
  std::unique_ptr<PlatformPair> p_ = GetParam().make();
};

// Only the first Open creates the block. A byte written under one platform's lock is seen by the
// other once that lock is released.
TEST_P(RegistryPlatformContract, TheFirstOpenCreatesOneBlockBothSee) {
  const RegistryOpenResult a = p_->First().Open();
  ASSERT_TRUE(a.ok) << a.error;
  const RegistryOpenResult b = p_->Second().Open();
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_TRUE(a.created);
  EXPECT_FALSE(b.created);
  ASSERT_EQ(p_->First().Block().size(), registry::kBlockSize);
  ASSERT_EQ(p_->Second().Block().size(), registry::kBlockSize);
  ASSERT_EQ(p_->First().Lock(100), LockResult::kLocked);
  p_->First().Block()[5] = 0xA5;
  p_->First().Unlock();
  ASSERT_EQ(p_->Second().Lock(100), LockResult::kLocked);
  EXPECT_EQ(p_->Second().Block()[5], 0xA5);
  p_->Second().Unlock();
}

TEST_P(RegistryPlatformContract, AliveMarksAreSeenByTheOtherUntilDestroyed) {
  ASSERT_TRUE(p_->First().Open().ok);
  ASSERT_TRUE(p_->Second().Open().ok);
  // The name carries the first platform's MarkHandle.
  const std::string name = "KSTESTMARK" + std::to_string(p_->First().MarkHandle());
  EXPECT_FALSE(p_->Second().IsAlive(name));
  ASSERT_EQ(p_->First().CreateAliveMark(name), 0);
  EXPECT_TRUE(p_->Second().IsAlive(name));
  p_->First().DestroyAliveMark();
  EXPECT_FALSE(p_->Second().IsAlive(name));
  // An empty name never counts as alive.
  EXPECT_FALSE(p_->Second().IsAlive(""));
}

// The test names come from each row's name.
INSTANTIATE_TEST_SUITE_P(
    Platforms, RegistryPlatformContract,
    ::testing::Values(PlatformRow{"Memory", [] { return std::make_unique<MemoryPair>(); }},
                      PlatformRow{"Posix", [] { return std::make_unique<PosixPair>(); }}),
    [](const ::testing::TestParamInfo<PlatformRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ks
