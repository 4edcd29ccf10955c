// Named blocks and their mutexes as POSIX shared-memory objects.
#include "platform/posix_shared_blocks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shared_mutex_object.hpp"
#include "support/shared_object_damage.hpp"

namespace ks {
namespace {

bool ObjectExists(const std::string& object) {
  return access(("/dev/shm" + object).c_str(), F_OK) == 0;
}

void CutToNothing(const std::string& object) {
  test::CutSharedObject(object, 0);
}
void CutToHundred(const std::string& object) {
  test::CutSharedObject(object, 100);
}

// Runs `steps` in a child process, so that a SIGBUS cannot take the test
// program with it: "" when all went well, else the first failed check or
// the signal that ended the child.
std::string InChild(const std::function<std::string()>& steps) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    const std::string r = steps();
    if (write(out[1], r.data(), r.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return said + "killed by signal " + std::to_string(WTERMSIG(status));
  return said;
}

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
  const SharedObjectRepairs repairs = a->TakeRepairs();
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].kind, SharedObjectRepair::Kind::kRecreated);
  EXPECT_EQ(repairs[0].object, name);

  // One that others may open is refused.
  ASSERT_EQ(chmod(("/dev/shm" + name).c_str(), 0644), 0);
  auto b = blocks_.Open("TEST_BLOCK", 244, error);
  EXPECT_FALSE(b);
  EXPECT_FALSE(error.mutex);
  EXPECT_EQ(error.code, EACCES);
}

// When the last process that has a block open closes it, its objects go;
// one that still holds objects that were removed and made anew leaves the
// new ones alone.
TEST_F(PosixSharedBlocksTest, TheLastToCloseRemovesTheObjects) {
  const std::vector<std::string> objects = {blocks_.ObjectName("TEST_BLOCK"),
                                            blocks_.ObjectName("MUTEX_TEST_BLOCK"),
                                            blocks_.ObjectName("TEST_BLOCK.init")};
  const auto count = [&] {
    int n = 0;
    for (const std::string& o : objects) n += ObjectExists(o);
    return n;
  };
  SharedBlockError error;
  PosixSharedBlocks other(tag_);
  auto a = blocks_.Open("TEST_BLOCK", 244, error);
  auto b = other.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(a && b) << error.detail;
  a.reset();
  EXPECT_EQ(count(), 3);
  b.reset();
  EXPECT_EQ(count(), 0);

  auto old = blocks_.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(old) << error.detail;
  blocks_.Remove("TEST_BLOCK");
  auto fresh = other.Open("TEST_BLOCK", 244, error);
  ASSERT_TRUE(fresh) << error.detail;
  old.reset();
  EXPECT_EQ(count(), 3);
  fresh.reset();
  EXPECT_EQ(count(), 0);
}

// Objects damaged under two processes that have the block open: the next
// lock mends them and says so, both go on sharing one block, and what the
// damage left of the block is kept. Touching a block cut short without the
// lock does not end the process either.
TEST_F(PosixSharedBlocksTest, DamageUnderItsHoldersIsMended) {
  using Kind = SharedObjectRepair::Kind;
  struct Row {
    const char* name;
    bool mutex;  // the damage hits the mutex object, else the block
    void (*harm)(const std::string& object);
    bool touched_unlocked;  // the block is touched before the next lock
    bool data_kept;         // byte 17 survives the damage
    Kind kind;
  };
  const Row rows[] = {
      {"block cut to nothing", false, CutToNothing, false, false, Kind::kResized},
      {"block cut to 100 bytes", false, CutToHundred, false, true, Kind::kResized},
      {"block cut, then touched", false, CutToNothing, true, false, Kind::kResized},
      {"mutex overwritten", true, test::ScribbleOverSharedObject, false, true, Kind::kMutexReset},
      {"mutex cut to nothing", true, CutToNothing, false, true, Kind::kResized},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string object = blocks_.ObjectName(row.mutex ? "MUTEX_TEST_BLOCK" : "TEST_BLOCK");
    const std::string outcome = InChild([&]() -> std::string {
      SharedBlockError error;
      PosixSharedBlocks other(tag_);
      auto a = blocks_.Open("TEST_BLOCK", 244, error);
      auto b = other.Open("TEST_BLOCK", 244, error);
      if (!a || !b) return "not opened: " + error.detail;
      a->Data()[17] = 0x5A;
      row.harm(object);
      if (row.touched_unlocked) a->Data()[200] = 0x33;
      if (a->Lock(1000) != LockResult::kLocked) return "a cannot lock";
      const std::uint8_t kept = a->Data()[17];
      a->Data()[5] = 9;
      a->Unlock();
      if (kept != (row.data_kept ? 0x5A : 0)) return "byte 17 is " + std::to_string(kept);
      const SharedObjectRepairs r = a->TakeRepairs();
      if (r.size() != 1 || r[0].kind != row.kind || r[0].object != object)
        return "repairs: " + std::to_string(r.size());
      if (test::SharedObjectSize(object) !=
          static_cast<std::int64_t>(row.mutex ? SharedMutexObject::kSize : 244))
        return "size " + std::to_string(test::SharedObjectSize(object));
      if (b->Lock(1000) != LockResult::kLocked) return "b cannot lock";
      const std::uint8_t seen = b->Data()[5];
      b->Unlock();
      return seen == 9 ? "" : "b does not see a's write";
    });
    EXPECT_EQ(outcome, "");
  }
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
