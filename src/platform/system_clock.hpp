#pragma once

#include "common/clock.hpp"

namespace ks {

// The monotonic system clock in milliseconds. Idle() sleeps in short slices
// so that a waiting loop keeps processing window messages.
class SystemClock final : public Clock {
 public:
  std::uint32_t Ticks() override;
  // The kernel's coarse monotonic clock: a few nanoseconds to read against
  // tens for the precise one under a hypervisor, at the timer tick's
  // resolution (1 to 10 ms).
  std::uint32_t CoarseTicks() override;
  void Idle(std::uint32_t ms) override;
};

}  // namespace ks
