/*
 * Reads the system clock and converts it to the local broken-down calendar time.
 */
#include "platform/wall_clock_system.hpp"

#include <time.h>

namespace ks {

std::tm SystemWallClock::Now() {
  const time_t t = time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace ks
