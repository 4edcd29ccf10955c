// Named blocks and their mutexes as POSIX shared-memory objects.
#include "platform/posix_shared_blocks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ks {
namespace {

class PosixSharedBlocksTest : public ::testing::Test {
 protected:
  std::string tag_ = "blocks" + std::to_string(getpid()) + "." +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".";
  PosixSharedBlocks blocks_{tag_};
  void TearDown() override { blocks_.Remove("TEST_BLOCK"); }
};

TEST_F(PosixSharedBlocksTest, TwoOpensShareOnePrivateBlock) {
  SharedBlockError error;
  auto a = blocks_.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(a) << error.detail;
  PosixSharedBlocks other(tag_);
  auto b = other.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(b) << error.detail;
  EXPECT_TRUE(a->Created());
  EXPECT_FALSE(b->Created());
  a->Data()[17] = 0x5A;
  EXPECT_EQ(b->Data()[17], 0x5A);
  ASSERT_EQ(a->Lock(100), LockResult::kLocked);
  ASSERT_EQ(a->Lock(100), LockResult::kLocked);  // recursive, as the peer's
  a->Unlock();
  a->Unlock();

  const int fd = shm_open(blocks_.ObjectName("TEST_BLOCK").c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(PosixSharedBlocksTest, LeftoversAreRecreatedAndOpenObjectsRefused) {
  // A block of another size, left behind.
  const std::string name = blocks_.ObjectName("TEST_BLOCK");
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 100), 0);
  close(fd);
  SharedBlockError error;
  auto a = blocks_.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(a) << error.detail;
  EXPECT_TRUE(a->Created());
  EXPECT_EQ(a->Data().size(), 244u);
  EXPECT_NE(blocks_.TakeNote().find("wrong size"), std::string::npos);
  a.reset();

  // One that others may open is refused.
  ASSERT_EQ(chmod(("/dev/shm" + name).c_str(), 0644), 0);
  auto b = blocks_.Open("TEST_BLOCK", 244, error);
  EXPECT_FALSE(b);
  EXPECT_FALSE(error.mutex);
  EXPECT_EQ(error.code, EACCES);
}

// A process that dies holding the mutex does not keep it.
TEST_F(PosixSharedBlocksTest, MutexOfADeadHolderIsTakenOver) {
  SharedBlockError error;
  auto a = blocks_.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(a) << error.detail;
  const pid_t child = fork();
  if (child == 0) {
    PosixSharedBlocks mine(tag_);
    SharedBlockError e;
    auto b = mine.Open("TEST_BLOCK", 244, e);
    _exit(b && b->Lock(1000) == LockResult::kLocked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(a->Lock(2000), LockResult::kLocked);
  a->Unlock();
}

}  // namespace
}  // namespace ks
