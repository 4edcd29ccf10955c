/*
 * Implements the numeric field's rules over one digit reader. Display builds the digits least
 * significant first and then reverses them. Accepts and Parse both go through ParseDigits, so a
 * value above the 64-bit signed maximum is refused or capped the same way. Clamp applies the
 * limits only while validate is set.
 */
#include "common/hex_edit_value.hpp"

#include <algorithm>
#include <limits>

namespace ks {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses `text`; false on a digit outside the base or a value beyond 64 bits.
bool ParseDigits(std::string_view text, int base, std::int64_t& value) {
  std::uint64_t v = 0;
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (char c : text) {
    const int d = DigitValue(c);
    if (d < 0 || d >= base) return false;
    // This test is v * base + d > limit rearranged so that nothing wraps before the check: the
    // value is refused before the multiplication could pass the signed maximum.
    if (v > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  value = static_cast<std::int64_t>(v);
  return true;
}

}  // namespace

std::string HexEditValue::Display(std::int64_t value) const {
  const int b = static_cast<int>(base);
  std::uint64_t v = static_cast<std::uint64_t>(value);
  std::string digits;
  // A do-while, so the value 0 still yields the digit "0". A negative value is shown through its
  // unsigned 64-bit pattern.
  do {
    digits.push_back("0123456789ABCDEF"[v % static_cast<std::uint64_t>(b)]);
    v /= static_cast<std::uint64_t>(b);
  } while (v != 0);
  if (max_length > 0 && base != NumBase::ebDec) {
    // The digits are still lowest first here, so the resize adds leading zeros or drops high
    // digits: 0x1234 with max_length 2 gives "4321", then "43", then "34".
    digits.resize(static_cast<std::size_t>(max_length), '0');
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

bool HexEditValue::Accepts(std::string_view text) const {
  std::int64_t v = 0;
  if (!ParseDigits(text, static_cast<int>(base), v)) return false;
  return !validate || (v >= min_value && v <= max_value);
}

std::int64_t HexEditValue::Parse(std::string_view text) const {
  std::int64_t v = 0;
  std::size_t n = 0;
  while (n < text.size() && DigitValue(text[n]) >= 0 &&
         DigitValue(text[n]) < static_cast<int>(base))
    ++n;
  // Only the leading run of valid digits counts; a run too large for 64 bits reads as the signed
  // maximum.
  if (!ParseDigits(text.substr(0, n), static_cast<int>(base), v))
    v = std::numeric_limits<std::int64_t>::max();
  return v;
}

std::int64_t HexEditValue::Clamp(std::int64_t value) const {
  if (!validate) return value;
  // std::max keeps the upper bound at or above min_value, as std::clamp requires; with min above
  // max every value becomes min_value.
  return std::clamp(value, min_value, std::max(min_value, max_value));
}

}  // namespace ks
