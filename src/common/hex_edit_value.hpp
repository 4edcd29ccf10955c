#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// Bases of the numeric edit field.
enum class NumBase : int { ebHex = 16, ebDec = 10, ebOct = 8, ebBin = 2 };

// The rules of the numeric edit field (a single-line edit holding a 64-bit
// value): how a value is shown, which texts may stand in the field, and
// how a value set into it is clamped. The widget asks this before it
// accepts a key, a paste, a cut or a deletion.
class HexEditValue {
 public:
  NumBase base = NumBase::ebHex;
  std::int64_t min_value = 0;
  std::int64_t max_value = 0xFFFFFFFF;
  bool validate = true;  // the limits are enforced
  int max_length = 0;    // digits shown; 0 = as many as needed

  // The digits of `value` in the base, upper case. With max_length set and a
  // base other than decimal exactly that many digits: leading zeros added,
  // higher digits dropped.
  std::string Display(std::int64_t value) const;
  // A text the field may hold: only digits of the base (either case), and,
  // with `validate`, a value within the limits. An empty text counts as 0.
  bool Accepts(std::string_view text) const;
  // The value of a text (empty = 0); digits outside the base end it.
  std::int64_t Parse(std::string_view text) const;
  // A value set into the field: clamped to the limits when `validate`.
  std::int64_t Clamp(std::int64_t value) const;
};

}  // namespace ks
