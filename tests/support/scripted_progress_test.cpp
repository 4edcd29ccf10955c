// The progress fake's script and window rules, which the file and hardware
// tests rely on to mean what they say.
#include "support/scripted_progress.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ks::test {
namespace {

TEST(ScriptedProgress, TheUserCancelsWhereTheScriptSays) {
  struct Case {
    int at_poll, every_poll;
    std::vector<int> cancelled;  // polls (1..10) at which a cancel is taken
  };
  const Case cases[] = {{0, 0, {}}, {3, 0, {3}}, {0, 4, {4, 8}}, {3, 4, {3, 4, 8}}, {4, 4, {4, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at_poll << "/" << c.every_poll);
    ScriptedProgress p;
    p.cancel_at_poll = c.at_poll;
    p.cancel_every_poll = c.every_poll;
    std::vector<int> cancelled;
    for (int i = 1; i <= 10; ++i)
      if (p.PollCancel() && p.TakeCancel()) cancelled.push_back(i);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_FALSE(p.TakeCancel());  // taken means cleared
  }

  ScriptedProgress p;
  p.cancel_after_updates = 2;
  p.OpenProgress();
  p.UpdateProgress();
  EXPECT_FALSE(p.pointers.cancel);
  p.UpdateProgress();
  EXPECT_TRUE(p.pointers.cancel);
  p.OpenProgress();  // a new operation starts uncancelled ...
  EXPECT_FALSE(p.pointers.cancel);
  EXPECT_FALSE(p.PollCancel());
  p.UpdateProgress();  // ... and the user goes on cancelling
  EXPECT_TRUE(p.pointers.cancel && p.PollCancel());
}

TEST(ScriptedProgress, ClosingTheWindowStopsOnlyAnUnfinishedDeviceOperation) {
  struct Case {
    bool opened, file_operation, device_ok, stopped;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{true, true, false, false},
                        Case{true, false, true, false}, Case{false, false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.opened << c.file_operation << c.device_ok);
    ScriptedProgress p;
    if (c.opened) p.OpenProgress();
    p.pointers.file_operation = c.file_operation;
    p.pointers.device_ok = c.device_ok;
    p.CloseProgress();
    EXPECT_EQ(p.pointers.cancel, c.stopped);
    EXPECT_FALSE(p.TakeCancel());  // a stop is no operation break
  }
}

}  // namespace
}  // namespace ks::test
