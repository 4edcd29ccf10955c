#pragma once

#include "common/clock.hpp"

namespace ks {

// The monotonic system clock in milliseconds. Idle() sleeps in short slices
// so that a waiting loop keeps processing window messages.
class SystemClock final : public Clock {
 public:
  std::uint32_t Ticks() override;
  void Idle(std::uint32_t ms) override;
};

}  // namespace ks
