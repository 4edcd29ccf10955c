#include "platform/termination_signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace ks {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// The three signals arrive as bytes on the pipe instead of ending the
// process; afterwards the handlers that were there before come back.
TEST(TerminationSignals, ArriveOnThePipeAndHandlersAreRestored) {
  struct sigaction before = {};
  sigaction(SIGTERM, nullptr, &before);
  {
    TerminationSignals signals;
    ASSERT_TRUE(signals.Installed());
    EXPECT_FALSE(Readable(signals.Fd()));
    EXPECT_EQ(signals.Take(), 0);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
      ASSERT_EQ(std::raise(s), 0);
      EXPECT_TRUE(Readable(signals.Fd())) << s;
      EXPECT_EQ(signals.Take(), s);
      EXPECT_FALSE(Readable(signals.Fd()));
    }
    // Several before the loop looks: one request, the last one named.
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    EXPECT_EQ(signals.Take(), SIGTERM);
  }
  struct sigaction after = {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace ks
