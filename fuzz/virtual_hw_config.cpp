// KESTROSIM_VIRTUAL_HW values: the parser either accepts and describes at
// most eight listed, non-overlapping ports, or refuses with a reason.
#include "emu/virtual_hw_config.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ks::emu::VirtualHwConfig config;
  std::string error;
  if (!ks::emu::ParseVirtualHw(text, config, error)) {
    if (error.empty() || !config.ports.empty()) __builtin_trap();
    return 0;
  }
  int listed = 0;
  for (const auto& p : config.ports) {
    if (p.base == 0 || p.base > 0xFBF8) __builtin_trap();
    listed += p.listed ? 1 : 0;
  }
  if (listed > 8) __builtin_trap();
  ks::FakeClock clock;
  ks::emu::VirtualLptBus bus(clock);
  ks::emu::BuildVirtualBus(config, bus);
  for (const auto& p : config.ports) bus.In(static_cast<std::uint16_t>(p.base + 1));
  return 0;
}
