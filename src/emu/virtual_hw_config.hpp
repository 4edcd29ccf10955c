#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "emu/fault_plan.hpp"
#include "emu/virtual_lpt_bus.hpp"

namespace ks::emu {

// The virtual hardware described by KESTROSIM_VIRTUAL_HW, for example
// "lpt:0x378=B512,A;lpt:0x278:spp=B256;lpt:0x2BC:unlisted". Items are
// separated by ";":
//   lpt:ADDRESS[:OPTION...][=UNIT[,UNIT]]
//     ADDRESS  hexadecimal with 0x, or decimal
//     OPTION   spp | ps2 | ecp (port type, default ecp) | mirror (ECP
//              registers mirror the standard ones) | echo (status register
//              follows writes: not a real port) | unlisted (the system does
//              not report it; only probing finds it)
//     UNIT     channel 1 then channel 2: A (TORVAN-A), B256 or B512
//              (TORVAN-B(L) with 256 or 512 KiB; B alone is 512), - (none);
//              a B unit may carry a fault plan in braces, e.g.
//              B512{refuse:3,drop:5} (see FaultPlan)
//   com:...    serial units, configured elsewhere; skipped here
// Listed ports are LPT1, LPT2, ... in the order given (at most 8).
struct VirtualUnitSpec {
  char model = 0;  // 'A', 'B' or 0 for an empty channel
  std::uint32_t memory = 0;
  FaultPlan faults{};  // B units only
  bool operator==(const VirtualUnitSpec&) const = default;
};

struct VirtualPortSpec {
  std::uint16_t base = 0;
  PortKind kind = PortKind::kEcp;
  bool listed = true;
  std::array<VirtualUnitSpec, 2> units{};
};

struct VirtualHwConfig {
  std::vector<VirtualPortSpec> ports;
};

// Parses the variable's value. On failure `error` says what and where, and
// `out` is left empty.
bool ParseVirtualHw(std::string_view text, VirtualHwConfig& out, std::string& error);

// Adds the configured ports and units to the bus.
void BuildVirtualBus(const VirtualHwConfig& config, VirtualLptBus& bus);

}  // namespace ks::emu
