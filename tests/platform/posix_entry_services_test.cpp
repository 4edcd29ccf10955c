// The process entry's objects on Linux: the marks telling which programs
// run, and the single-instance block a second instance writes.
#include "platform/posix_entry_services.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ks {
namespace {

std::string Tag() {
  return "entry" + std::to_string(getpid()) + "." +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".";
}

// The companion's mark is there only while a process holds it: one that
// ended (crashed) leaves no mark that would stop the program from starting,
// and the last holder to close it removes its object.
TEST(PosixEntryServices, RunningMarkLastsAsLongAsItsHolder) {
  const std::string tag = Tag();
  PosixEntryServices checker(tag, "kestrosim");
  EXPECT_FALSE(checker.CompanionRunning(kCompanionSemaphore));
  const std::string object = "/dev/shm" + checker.MarkObject(kCompanionSemaphore);
  {
    PosixEntryServices companion(tag, "zelkor");
    PosixEntryServices another(tag, "zelkor");
    companion.CreateRunningSemaphore(kCompanionSemaphore);
    another.CreateRunningSemaphore(kCompanionSemaphore);
    EXPECT_TRUE(checker.CompanionRunning(kCompanionSemaphore));
    EXPECT_FALSE(checker.CompanionRunning(kRunningSemaphore));
    companion.CloseRunningSemaphore();
    EXPECT_TRUE(checker.CompanionRunning(kCompanionSemaphore));
  }
  EXPECT_NE(access(object.c_str(), F_OK), 0);
  EXPECT_FALSE(checker.CompanionRunning(kCompanionSemaphore));
  shm_unlink(checker.MarkObject(kCompanionSemaphore).c_str());
}

// A second instance hands its parameters to the first, which answers
// message 1324; the second is told not to show its window. Only one guard
// may be placed per program.
TEST(PosixEntryServices, SecondInstanceHandsItsParametersToTheFirst) {
  const std::string tag = Tag();
  PosixEntryServices first(tag, "kestrosim");
  ASSERT_NE(first.RegisterWindowMessage(kSimMessageName), 0u) << first.Notes();
  ASSERT_TRUE(first.AcquireSingleInstance({})) << first.Notes();
  EXPECT_THROW(first.AcquireSingleInstance({}), std::logic_error);

  std::vector<std::string> handed;
  std::thread answer([&] {
    pollfd p{first.Messages().Fd(), POLLIN, 0};
    AppMessage m;
    while (poll(&p, 1, 20000) == 1 && first.Messages().Receive(m)) {
      if (m.id != kOneInstanceMessage) continue;
      handed = first.TakeSecondInstance();
      return;
    }
  });
  PosixEntryServices second(tag, "kestrosim");
  EXPECT_FALSE(second.AcquireSingleInstance({"/FILE/tmp/x.hex", "/DOWNLOAD"}));
  answer.join();
  EXPECT_EQ(handed, (std::vector<std::string>{"/FILE/tmp/x.hex", "/DOWNLOAD"}));
  PosixSharedBlocks(tag).Remove("kestrosim");
}

TEST(OneInstanceBlock, ParametersAreCutAndCountsClamped) {
  std::vector<std::uint8_t> block(one_instance::kBlockSize, 0);
  std::vector<std::string> args(12, "/X");
  args[0] = std::string(400, 'a');
  one_instance::WriteParameters(block, args);
  std::vector<std::string> read = one_instance::ReadParameters(block);
  ASSERT_EQ(read.size(), 10u);
  EXPECT_EQ(read[0], std::string(300, 'a'));
  EXPECT_EQ(read[9], "/X");

  struct Case {
    std::int32_t count;
    std::size_t read;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {3, 3}, {11, 10}, {0x7FFFFFFF, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<std::uint8_t> garbage(one_instance::kBlockSize, 'g');  // no terminators
    std::memcpy(garbage.data() + one_instance::kCountOffset, &c.count, 4);
    read = one_instance::ReadParameters(garbage);
    ASSERT_EQ(read.size(), c.read);
    for (const auto& p : read) EXPECT_EQ(p.size(), 300u);
  }
}

}  // namespace
}  // namespace ks
