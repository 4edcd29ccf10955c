#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ks::emu {

// What an emulated unit saw, for the one-line summary it leaves behind.
struct UnitSummary {
  int eprom_type = -1;     // -1: never set
  int configuration = -1;  // -1: never set
  bool reset_on = false;
  std::vector<bool> resets;  // the changes of the reset line
  std::string line = "none";
  std::uint64_t bytes_received = 0;
  std::uint64_t packets_refused = 0;
  std::uint64_t repeats = 0;       // packets sent again after a refusal or no answer
  std::uint64_t wrong_rate = 0;    // bytes that came at a rate the unit was not listening on
  double seconds = 0.0;            // from the first to the last byte received
  std::uint64_t data_packets = 0;  // data packets taken (an incremental download sends few)
};

// "eprom-type=0x80 configuration=0xD8 reset=off resets=on,off line=57600N
// bytes-received=.. packets-refused=.. repeats=.. wrong-rate=.. seconds=1.234
// data-packets=.."
std::string FormatUnitSummary(const UnitSummary& summary);

}  // namespace ks::emu
