// What the companion channel relies on from named shared blocks, checked
// against both factories: the memory one the channel tests run on and the
// POSIX shared-memory one the program uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "ipc/shared_block.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "support/memory_shared_blocks.hpp"

namespace ks {
namespace {

// A suite row: the name gtest prints for the parameter, and a maker returning an owned first
// factory plus a second one that may point back at it; a null second makes SetUp build one.
struct FactoryRow {
  const char* name;
  // Two factories over the same names, as two processes see them.
  std::function<std::pair<std::unique_ptr<SharedBlockFactory>, SharedBlockFactory*>()> make;
};

// The memory factory is one object for "both processes".
std::pair<std::unique_ptr<SharedBlockFactory>, SharedBlockFactory*> MemoryPair() {
  auto f = std::make_unique<MemorySharedBlocks>();
  // The second pointer aliases the owned factory, so it stays valid only while first_ holds it.
  SharedBlockFactory* same = f.get();
  return {std::move(f), same};
}

class SharedBlockContract : public ::testing::TestWithParam<FactoryRow> {
 protected:
  void SetUp() override {
    auto [a, b] = GetParam().make();
    first_ = std::move(a);
    second_ = b;
    // Null means a second POSIX factory stands for the other process; built with the same tag_ as
    // the row (say "contract4321." for process 4321), it reaches the same names, and other_ owns
    // it.
    if (second_ == nullptr) {
      other_ = std::make_unique<PosixSharedBlocks>(tag_);
      second_ = other_.get();
    }
  }
  // Removing the name keeps a later test or run from finding this one's block already created.
  void TearDown() override { first_->Remove(kName); }

  static constexpr const char* kName = "CONTRACT_BLOCK";
  // The process id keeps runs side by side from sharing block names.
  std::string tag_ = "contract" + std::to_string(getpid()) + ".";
  std::unique_ptr<SharedBlockFactory> first_;
  std::unique_ptr<SharedBlockFactory> other_;
  SharedBlockFactory* second_ = nullptr;
};

TEST_P(SharedBlockContract, BothSidesSeeOneZeroedBlock) {
  SharedBlockError error;
  auto a = first_->Open(kName, 244, error);
  ASSERT_TRUE(a) << error.detail;
  auto b = second_->Open(kName, 244, error);
  ASSERT_TRUE(b) << error.detail;
  // Whichever side opens first creates the block; the other only attaches, so Created() tells them
  // apart.
  EXPECT_TRUE(a->Created());
  EXPECT_FALSE(b->Created());
  ASSERT_EQ(a->Data().size(), 244u);
  for (std::uint8_t v : a->Data()) ASSERT_EQ(v, 0);
  a->Data()[17] = 0x5A;
  EXPECT_EQ(b->Data()[17], 0x5A);
  ASSERT_EQ(b->Lock(100), LockResult::kLocked);
  b->Unlock();
  // Opening and locking alone leave ClientActive false.
  EXPECT_FALSE(first_->ClientActive(kName));
}

TEST_P(SharedBlockContract, RemovedBlocksStartAfreshWhileOpenOnesKeepTheirData) {
  SharedBlockError error;
  auto a = first_->Open(kName, 64, error);
  ASSERT_TRUE(a) << error.detail;
  a->Data()[3] = 7;
  // Remove drops the name, not the open mapping: `a` keeps its byte, while the next Open creates a
  // new zeroed block.
  first_->Remove(kName);
  EXPECT_EQ(a->Data()[3], 7);
  auto fresh = second_->Open(kName, 64, error);
  ASSERT_TRUE(fresh) << error.detail;
  EXPECT_TRUE(fresh->Created());
  EXPECT_EQ(fresh->Data()[3], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Factories, SharedBlockContract,
    ::testing::Values(
        FactoryRow{"Memory", MemoryPair},
        FactoryRow{"Posix",
                   [] {
                     // No second factory here; SetUp makes one from the same tag.
                     return std::pair<std::unique_ptr<SharedBlockFactory>, SharedBlockFactory*>{
                         std::make_unique<PosixSharedBlocks>("contract" + std::to_string(getpid()) +
                                                             "."),
                         nullptr};
                   }}),
    [](const ::testing::TestParamInfo<FactoryRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ks
