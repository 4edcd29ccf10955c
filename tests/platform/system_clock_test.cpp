#include "platform/system_clock.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

// The coarse counter is the same millisecond count as the precise one, only
// up to a timer tick behind it: never ahead, and never a different unit or
// origin.
TEST(SystemClock, CoarseTicksFollowTicks) {
  SystemClock clock;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t coarse = clock.CoarseTicks();
    const std::uint32_t precise = clock.Ticks();
    ASSERT_LT(TicksSince(coarse, precise), 1000u) << coarse << " " << precise;
  }
}

}  // namespace
}  // namespace ks
