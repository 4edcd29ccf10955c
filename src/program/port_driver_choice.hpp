#pragma once

#include "common/clock.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "platform/port_system.hpp"

namespace ks {

// A port driver choice that may be the virtual LPT bus. The bus belongs to
// the virtual driver (and so to the PortSystem the choice is given to);
// `bus` stays valid for as long as that driver lives.
struct ProgramPortChoice : PortDriverChoice {
  emu::VirtualLptBus* bus = nullptr;  // with kVirtual
};

// Picks the port driver: the virtual LPT bus when `virtual_hw` (the value of
// KESTROSIM_VIRTUAL_HW) names parallel ports, else what
// ChooseSystemPortDriver picks. A value that does not parse is reported on
// stderr and the choice goes on without virtual units.
ProgramPortChoice ChoosePortDriver(const char* virtual_hw, Clock& clock,
                                   const PortDriverOptions& options = {});

}  // namespace ks
