/*
 * Splits the text at commas into kind:count items and collects them in a local plan, which is
 * copied to the caller only when every item parsed.
 */
#include "emu/fault_plan.hpp"

namespace ks::emu {
namespace {

bool ParseCount(std::string_view s, std::uint64_t& out) {
  // At most 12 digits keeps the value far inside 64 bits; an empty count, a non-digit or zero is
  // rejected.
  if (s.empty() || s.size() > 12) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return out != 0;
}

}  // namespace

bool ParseFaultPlan(std::string_view text, FaultPlan& out, std::string& error) {
  FaultPlan plan;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const std::size_t colon = item.find(':');
    std::uint64_t n = 0;
    const std::string_view kind = item.substr(0, colon);
    // An item without a colon, an empty item (as between two commas) or an unknown kind fails the
    // whole list.
    if (colon == std::string_view::npos || !ParseCount(item.substr(colon + 1), n) ||
        (kind != "refuse" && kind != "drop" && kind != "silence")) {
      error = "bad fault " + std::string(item);
      return false;
    }
    // A later silence item overrides an earlier one; a repeated refuse or drop number collapses in
    // its set.
    if (kind == "refuse")
      plan.refuse.insert(n);
    else if (kind == "drop")
      plan.drop.insert(n);
    else
      plan.silence_after = n;
    // A trailing comma ends the loop without an empty item, and empty text gives an empty plan.
    start = end + 1;
  }
  out = std::move(plan);
  return true;
}

}  // namespace ks::emu
