#pragma once

#include <cstdint>

#include "common/clock.hpp"
#include "common/pump.hpp"

namespace ks {

// Waits `ms` milliseconds on the tick counter while keeping the window alive:
// pending messages are processed between short idles. Wrap-safe.
void WaitMs(Clock& clock, const Pump& pump, std::uint32_t ms);

}  // namespace ks
