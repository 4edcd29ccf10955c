// The pin-outs drawn by the EPROM pin-out window: each catalogue type has
// its package's pin count, every address line of its size once, the eight
// data lines and the supply pins, at the JEDEC places.
#include "sim/eprom_pinout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

TEST(EpromPinout, EveryTypeHasItsAddressDataAndSupplyPins) {
  for (int code = 0; code < kEpromTypeCount; ++code) {
    const std::vector<std::string> pins = EpromPinNames(code);
    ASSERT_EQ(pins.size(), EpromPins(code)) << code;
    auto count = [&](const std::string& name) {
      return std::count(pins.begin(), pins.end(), name);
    };
    int address_lines = 0;
    while ((1 << address_lines) < EpromSize(code)) ++address_lines;
    for (int a = 0; a < 24; ++a)
      EXPECT_EQ(count("A" + std::to_string(a)), a < address_lines ? 1 : 0)
          << FindEprom(code)->Name << " A" << a;
    for (int d = 0; d < 8; ++d) EXPECT_EQ(count("D" + std::to_string(d)), 1);
    EXPECT_EQ(pins.back(), "VCC");
    EXPECT_EQ(pins[pins.size() / 2 - 1], "GND");
  }
  EXPECT_TRUE(EpromPinNames(-1).empty());
  EXPECT_TRUE(EpromPinNames(kEpromTypeCount).empty());
}

TEST(EpromPinout, PinsThatDifferBetweenTypes) {
  struct Case {
    int code;
    int pin;
    const char* name;
  };
  const Case cases[] = {
      {0, 18, "CE/PGM"}, {0, 21, "VPP"}, {1, 20, "OE/VPP"}, {1, 21, "A11"}, {2, 1, "VPP"},
      {2, 26, "NC"},     {3, 26, "A13"}, {4, 27, "A14"},    {5, 1, "A15"},  {5, 22, "OE/VPP"},
      {6, 2, "A16"},     {6, 30, "NC"},  {7, 30, "A17"},    {8, 31, "A18"}, {8, 1, "VPP"},
      {9, 2, "A16"},     {9, 31, "PGM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EpromPinNames(c.code)[static_cast<std::size_t>(c.pin - 1)], c.name)
        << FindEprom(c.code)->Name << " pin " << c.pin;
}

}  // namespace
}  // namespace ks
