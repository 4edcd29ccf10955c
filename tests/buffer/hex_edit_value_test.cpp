/*
 * Tests `HexEditValue`, the numeric text field. `Display` pads or cuts the value to `max_length`
 * digits in the field's base. `Accepts` decides what the user may type, `Parse` turns text into a
 * value, and `Clamp` keeps a value between `min_value` and `max_value` when validation is on.
 */
#include "common/hex_edit_value.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

// Builds a field with the given base, bounds and length. Validation is on unless the last argument
// is false.
HexEditValue Field(NumBase base, std::int64_t min, std::int64_t max, int length,
                   bool validate = true) {
  HexEditValue f;
  f.base = base;
  f.min_value = min;
  f.max_value = max;
  f.max_length = length;
  f.validate = validate;
  return f;
}

TEST(HexEditValue, Display) {
  struct Case {
    HexEditValue field;
    std::int64_t value;
    const char* shown;
  };
  // A length of 0 means as many digits as needed. A shorter length keeps only the low digits, so
  // 0x10000 in 4 hex digits shows "0000".
  const Case cases[] = {
      {Field(NumBase::ebHex, 0, 0xFFFFF, 5), 0x8000, "08000"},
      {Field(NumBase::ebHex, 0, 0xFFFFF, 4), 0x10000, "0000"},  // higher digits dropped
      {Field(NumBase::ebHex, 0, 0xFFFFF, 0), 0, "0"},
      {Field(NumBase::ebHex, 0, 0xFFFFF, 0), 0xabc, "ABC"},
      {Field(NumBase::ebDec, 0, 99999, 5), 42, "42"},  // decimal: minimal digits
      {Field(NumBase::ebOct, 0, 0777, 4), 8, "0010"},
      {Field(NumBase::ebBin, 0, 255, 8), 5, "00000101"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.field.Display(c.value), c.shown) << c.shown;
}

TEST(HexEditValue, WhatTheFieldAccepts) {
  const HexEditValue byte = Field(NumBase::ebHex, 0, 0xFF, 0);
  const HexEditValue window = Field(NumBase::ebHex, 0, 0x7FC0, 5);
  struct Case {
    const HexEditValue* field;
    const char* text;
    bool accepted;
  };
  // Case does not matter and empty text is allowed. A digit outside the base, a space, a "0x"
  // prefix, a sign, or a value above `max_value` (07FC1 > 7FC0) is refused.
  const Case cases[] = {
      {&byte, "FF", true},       {&byte, "ff", true},      {&byte, "100", false},
      {&byte, "", true},         {&byte, "G", false},      {&byte, "1 ", false},
      {&byte, "0x1", false},     {&window, "07FC0", true}, {&window, "07FC1", false},
      {&window, "hello", false}, {&window, "-1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.field->Accepts(c.text), c.accepted) << c.text;
  EXPECT_FALSE(Field(NumBase::ebDec, 0, 9, 0).Accepts("A"));
  EXPECT_FALSE(Field(NumBase::ebBin, 0, 9, 0).Accepts("2"));
  // With validation off, the maximum is not enforced, but 18 hex digits still do not fit a 64-bit
  // value and are refused.
  EXPECT_TRUE(Field(NumBase::ebHex, 0, 0xFF, 0, false).Accepts("FFFF"));
  EXPECT_FALSE(Field(NumBase::ebHex, 0, 0xFF, 0, false).Accepts("FFFFFFFFFFFFFFFFFF"));
}

TEST(HexEditValue, ParseAndClamp) {
  const HexEditValue f = Field(NumBase::ebHex, 0x10, 0x7FFF, 5);
  // Empty text parses as 0.
  EXPECT_EQ(f.Parse(""), 0);
  EXPECT_EQ(f.Parse("01a0"), 0x1A0);
  EXPECT_EQ(f.Clamp(0x9000), 0x7FFF);
  EXPECT_EQ(f.Clamp(0), 0x10);
  EXPECT_EQ(f.Clamp(0x100), 0x100);
  // Without validation, `Clamp` returns the value unchanged.
  EXPECT_EQ(Field(NumBase::ebHex, 0, 0xFF, 0, false).Clamp(0x1234), 0x1234);
}

}  // namespace
}  // namespace ks
