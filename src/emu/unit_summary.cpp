/*
 * Renders a UnitSummary as one line of key=value pairs: the two register values in hex, the reset
 * state and its changes, the line text, then the counters and seconds.
 */
#include "emu/unit_summary.hpp"

#include <cstdio>

#include "emu/virtual_unit.hpp"

namespace ks::emu {
namespace {

// Negative values, the -1 of a field never set, print as "none". Other values print only their low
// byte, so 0x1D8 gives "0xD8".
std::string Hex(int value) {
  if (value < 0) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

}  // namespace

std::string FormatUnitSummary(const UnitSummary& s) {
  char counts[200];
  std::snprintf(counts, sizeof counts,
                " bytes-received=%llu packets-refused=%llu repeats=%llu wrong-rate=%llu "
                "seconds=%.3f data-packets=%llu",
                static_cast<unsigned long long>(s.bytes_received),
                static_cast<unsigned long long>(s.packets_refused),
                static_cast<unsigned long long>(s.repeats),
                static_cast<unsigned long long>(s.wrong_rate), s.seconds,
                static_cast<unsigned long long>(s.data_packets));
  return "eprom-type=" + Hex(s.eprom_type) + " configuration=" + Hex(s.configuration) +
         " reset=" + (s.reset_on ? "on" : "off") + " resets=" + ResetChangesText(s.resets) +
         " line=" + s.line + counts;
}

}  // namespace ks::emu
