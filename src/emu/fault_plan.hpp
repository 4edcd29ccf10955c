#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace ks::emu {

// Faults a virtual second-generation unit injects, by packet number (the
// first complete packet the unit receives is packet 1). Written as a
// comma-separated list:
//   refuse:K   refuse the checksum of packet K; the packet is not carried out
//   drop:K     carry out packet K but give no answer
//   silence:N  answer nothing after N packets
struct FaultPlan {
  std::set<std::uint64_t> refuse, drop;
  std::uint64_t silence_after = 0;  // 0 = never

  bool Refuses(std::uint64_t packet) const { return refuse.count(packet) != 0; }
  bool Drops(std::uint64_t packet) const { return drop.count(packet) != 0; }
  // True once `packets` packets have come in and the unit has gone silent.
  bool Silent(std::uint64_t packets) const {
    return silence_after != 0 && packets >= silence_after;
  }
  bool Empty() const { return refuse.empty() && drop.empty() && silence_after == 0; }
  bool operator==(const FaultPlan&) const = default;
};

// Parses a fault list. On failure `error` names the item ("bad fault
// refuse:0") and `out` is left as it was.
bool ParseFaultPlan(std::string_view text, FaultPlan& out, std::string& error);

}  // namespace ks::emu
