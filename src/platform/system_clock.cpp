/*
 * Reads the monotonic clocks as milliseconds cut to 32 bits, so the ticks wrap about every 49.7
 * days, and callers must compare differences rather than values.
 */
#include "platform/system_clock.hpp"

#include <time.h>

namespace ks {

namespace {

std::uint32_t Milliseconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  // Computed in 64 bits, then only the low 32 bits are kept.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

std::uint32_t SystemClock::Ticks() {
  return Milliseconds(CLOCK_MONOTONIC);
}

std::uint32_t SystemClock::CoarseTicks() {
  return Milliseconds(CLOCK_MONOTONIC_COARSE);
}

void SystemClock::Idle(std::uint32_t ms) {
  constexpr std::uint32_t kSliceMs = 2;
  // Never sleeps more than 2 ms: Idle(10) sleeps 2 ms and Idle(0) returns at once, so the caller
  // has to loop.
  const std::uint32_t slice = ms < kSliceMs ? ms : kSliceMs;
  if (slice == 0) return;
  timespec ts{0, static_cast<long>(slice) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace ks
