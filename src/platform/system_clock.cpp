#include "platform/system_clock.hpp"

#include <time.h>

namespace ks {

std::uint32_t SystemClock::Ticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void SystemClock::Idle(std::uint32_t ms) {
  constexpr std::uint32_t kSliceMs = 2;
  const std::uint32_t slice = ms < kSliceMs ? ms : kSliceMs;
  if (slice == 0) return;
  timespec ts{0, static_cast<long>(slice) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace ks
