/*
 * Loops until TicksSince the start reaches ms, pumping messages and then idling for the time still
 * left.
 */
#include "common/wait.hpp"

namespace ks {

void WaitMs(Clock& clock, const Pump& pump, std::uint32_t ms) {
  const std::uint32_t start = clock.Ticks();
  for (;;) {
    const std::uint32_t elapsed = TicksSince(start, clock.Ticks());
    if (elapsed >= ms) return;
    pump();
    clock.Idle(ms - elapsed);
  }
}

}  // namespace ks
