#pragma once

#include "sim/sim_records.hpp"

namespace ks {

class BufferState;

// Picks the active logical simulator after a scan or a configuration change:
// the current one while it is complete, else the first complete one (0 when
// none). The active one gets its EPROM fitted and its buffer activated.
// Returns the active number; the caller refreshes the display.
int ChooseActive(SimulatorState& sims, BufferState& buffer);

}  // namespace ks

namespace ks {

// Makes logical simulator n (1..4) the active one: refused (false, nothing
// changed) unless it is complete; otherwise its EPROM is fitted and its
// buffer activated.
bool ActivateLogical(SimulatorState& sims, BufferState& buffer, int n);

}  // namespace ks
