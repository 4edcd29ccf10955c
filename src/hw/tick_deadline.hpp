#pragma once

#include <cstdint>

#include "common/clock.hpp"

namespace ks {

// Coarse deadlines counted in periods of 54 ms of the millisecond tick
// counter. TickDeadline(k) notes the current period t0 and expires once the
// period number exceeds t0 + k + 1, i.e. after k + 1 to k + 2 whole periods.
// Kept as a span from the start so that it also holds across the 2^32 wrap.
class CoarseDeadline {
 public:
  static constexpr std::uint32_t kPeriodMs = 54;

  void TickDeadline(Clock& clock, std::uint32_t periods) {
    start_ = clock.Ticks();
    span_ = (periods + 2) * kPeriodMs - start_ % kPeriodMs;
  }
  bool TickExpired(Clock& clock) const { return TicksSince(start_, clock.Ticks()) >= span_; }

 private:
  std::uint32_t start_ = 0;
  std::uint32_t span_ = 0;
};

}  // namespace ks
