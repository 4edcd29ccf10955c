/*
 * Checks that FormatUnitSummary renders a UnitSummary as one line of space-separated name=value
 * fields in a fixed order. The rows cover a default summary, every field set, and the largest
 * 64-bit byte count.
 */
#include "emu/unit_summary.hpp"

#include <gtest/gtest.h>

namespace ks::emu {
namespace {

TEST(UnitSummary, FormatsOneLine) {
  struct Row {
    UnitSummary summary;
    const char* line;
  };
  // Fields go by position: EPROM type, configuration, reset, reset history, line, bytes received,
  // packets refused, repeats, wrong-rate, seconds, data packets. Unset values print as none, and
  // seconds keep three decimals (1.2345 shows as 1.234).
  const Row rows[] = {
      {{},
       "eprom-type=none configuration=none reset=off resets=none line=none bytes-received=0 "
       "packets-refused=0 repeats=0 wrong-rate=0 seconds=0.000 data-packets=0"},
      {{0x80, 0xD8, true, {true, false, true}, "57600N", 1234, 2, 1, 7, 1.2345, 1025},
       "eprom-type=0x80 configuration=0xD8 reset=on resets=on,off,on line=57600N "
       "bytes-received=1234 packets-refused=2 repeats=1 wrong-rate=7 seconds=1.234 "
       "data-packets=1025"},
      {{0x08, 0x00, false, {true, false}, "lpt", 18446744073709551615ull, 0, 0, 0, 0.0},
       "eprom-type=0x08 configuration=0x00 reset=off resets=on,off line=lpt "
       "bytes-received=18446744073709551615 packets-refused=0 repeats=0 wrong-rate=0 "
       "seconds=0.000 data-packets=0"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatUnitSummary(row.summary), row.line);
}

}  // namespace
}  // namespace ks::emu
