/*
 * Turns switch values into 32-bit numbers with std::from_chars, and refuses a text unless every
 * character was used.
 */
#include "common/startup_switches.hpp"

#include <charconv>

namespace ks {

bool ParseSwitchHex(std::string_view text, std::int32_t& out) {
  // Eight hex digits always fit in 32 bits, so from_chars cannot overflow; "FFFFFFFF" becomes -1.
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  out = static_cast<std::int32_t>(v);  // eight digits wrap, as a 32-bit word does
  return true;
}

bool ParseSwitchDecimal(std::string_view text, std::int32_t& out) {
  // from_chars takes no '+', so it is stripped first; a lone "+" then fails as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

}  // namespace ks
