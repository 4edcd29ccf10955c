/*
 * Checks tick arithmetic on a wrapping 32-bit counter, and checks that WaitMs runs on the clock it
 * is given and calls the pump while it waits.
 */
#include "common/clock.hpp"

#include <gtest/gtest.h>

#include "common/wait.hpp"

namespace ks {
namespace {

TEST(TickArithmetic, IsWrapSafe) {
  // From 0xFFFFFFF0 there are 0x10 ticks up to the wrap and 0x10 after it, which makes 0x20.
  EXPECT_EQ(TicksSince(0xFFFFFFF0u, 0x10u), 0x20u);
  EXPECT_TRUE(TickReached(0x5u, 0x6u));
  EXPECT_TRUE(TickReached(0xFFFFFFF0u, 0x10u));   // deadline before the wrap
  EXPECT_FALSE(TickReached(0x10u, 0xFFFFFFF0u));  // still before it
  EXPECT_TRUE(TickReached(7u, 7u));
}

TEST(WaitMs, WaitsOnTheClockAndPumpsAcrossTheWrap) {
  // The second start wraps during the 10000 ms wait, and the unsigned subtraction below still
  // gives the elapsed time.
  for (std::uint32_t start : {0u, 0xFFFFFF00u}) {
    SCOPED_TRACE(start);
    FakeClock clock(start);
    int pumps = 0;
    Pump pump([](void* c) { ++*static_cast<int*>(c); }, &pumps);
    WaitMs(clock, pump, 10000);
    EXPECT_EQ(clock.Now() - start, 10000u);
    EXPECT_GE(pumps, 1);
  }
}

TEST(WaitMs, ZeroReturnsAtOnceAndBusyPollingClockAlsoEnds) {
  FakeClock clock;
  WaitMs(clock, Pump{}, 0);
  EXPECT_EQ(clock.Idled(), 0u);
  clock.SetAutoAdvance(3);  // time also moves on every read
  WaitMs(clock, Pump{}, 100);
  EXPECT_GE(clock.Now(), 100u);
  // Because each read advances the clock by 3, the wait ends after fewer than 100 idle steps.
  EXPECT_LT(clock.Idled(), 100u);
}

}  // namespace
}  // namespace ks
