/*
 * Tests the EPROM catalogue lookups against a table of expected values. It covers size, pins, size
 * code and name for each type code, and the size-ordered position used by lists. It also covers
 * names for byte, word and double-word widths, how unknown inputs fall back, and the unit
 * groupings offered for a count of present units.
 */
#include "sim/eprom_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/allowed_configs.hpp"

namespace ks {
namespace {

// Holds one type's expected values; position is its place in ascending size order.
struct CatalogueRow {
  int code;
  const char* name;
  std::int32_t size;
  int pins;
  bool is27100;
  int position;
  int size_code;
};

// The 27100, code 9, has the 27010's size and sits at position 7 between it and the 27020, so
// codes 7 and 8 take positions 8 and 9.
const CatalogueRow kRows[] = {
    {0, "2716", 0x800, 24, false, 0, 0x00},    {1, "2732", 0x1000, 24, false, 1, 0x01},
    {2, "2764", 0x2000, 28, false, 2, 0x02},   {3, "27128", 0x4000, 28, false, 3, 0x04},
    {4, "27256", 0x8000, 28, false, 4, 0x08},  {5, "27512", 0x10000, 28, false, 5, 0x10},
    {6, "27010", 0x20000, 32, false, 6, 0x20}, {7, "27020", 0x40000, 32, false, 8, 0x40},
    {8, "27040", 0x80000, 32, false, 9, 0x80}, {9, "27100", 0x20000, 32, true, 7, 0x20},
};

TEST(EpromCatalogue, EveryColumnOfEveryType) {
  for (const CatalogueRow& r : kRows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(EpromSize(r.code), r.size);
    EXPECT_EQ(EpromPins(r.code), r.pins);
    EXPECT_EQ(EpromIs27100(r.code), r.is27100);
    EXPECT_EQ(TypeToPosition(r.code), r.position);
    EXPECT_EQ(PositionToType(r.position), r.code);
    EXPECT_EQ(EpromSizeCode(r.code), r.size_code);
    EXPECT_EQ(EpromPositionByName(r.name), r.position);
    EXPECT_EQ(EpromShortName(bajt, r.code), r.name);
    // The size code rule: 1 << (code - 1), 27100 as 27010, 2716 as 0.
    const int as_code = r.code == 9 ? 6 : r.code;
    EXPECT_EQ(r.size_code, as_code == 0 ? 0 : 1 << (as_code - 1));
  }
}

TEST(EpromCatalogue, SizeOrderIsAscendingAndAPermutation) {
  std::set<int> codes;
  for (int p = 0; p < kEpromTypeCount; ++p) {
    codes.insert(PositionToType(p));
    if (p > 0) {
      // The comparison is non-strict because the 27010 and the 27100 have equal sizes.
      EXPECT_LE(EpromSize(PositionToType(p - 1)), EpromSize(PositionToType(p)));
    }
  }
  EXPECT_EQ(codes.size(), 10u);
}

// An unknown code has no position and no catalogue entry, and an unknown position maps to code 0.
// Names match only exactly, with no trimming, case folding or width prefix.
TEST(EpromCatalogue, UnknownCodesAndPositionsAndNames) {
  for (int bad : {-1, 10, 255}) {
    EXPECT_EQ(TypeToPosition(bad), -1);
    EXPECT_EQ(PositionToType(bad), 0);
    EXPECT_EQ(EpromSize(bad), 0);
    EXPECT_EQ(EpromPins(bad), 0);
    EXPECT_FALSE(EpromIs27100(bad));
    EXPECT_EQ(FindEprom(bad), nullptr);
  }
  for (const char* name : {"2716 ", " 2716", "27c512", "", "2x 2716", "27100\n"})
    EXPECT_EQ(EpromPositionByName(name), -1) << '"' << name << '"';
}

TEST(EpromNames, TablesByWidthAndCode) {
  struct Case {
    mixtype width;
    int code;
    const char *long_name, *short_name, *org;
  };
  const Case cases[] = {
      {bajt, 0, "2716  (2k x8)", "2716", "(2k x8)"},
      {bajt, 1, "2732  (4k x8)", "2732", "(4k x8)"},
      {bajt, 2, "2764 (8k x8)", "2764", "(8k x8)"},
      {bajt, 8, "27040 (512k x8)", "27040", "(512k x8)"},
      {bajt, 9, "27100 (128k x8)", "27100", "(128k x8)"},
      {slovo, 0, "2x 2716  (2k x16)", "2x 2716", "(2k x16)"},
      {slovo, 7, "2x 27020 (256k x16)", "2x 27020", "(256k x16)"},
      {slovo, 9, "2x 27100 (128k x16)", "2x 27100", "(128k x16)"},
      {dslovo, 0, "4x 2716  (2k x32)", "4x 2716", "(2k x32)"},
      {dslovo, 5, "4x 27512 (64k x32)", "4x 27512", "(64k x32)"},
      {dslovo, 9, "4x 27100 (128k x32)", "4x 27100", "(128k x32)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EpromLongName(c.width, c.code), c.long_name);
    EXPECT_EQ(EpromShortName(c.width, c.code), c.short_name);
    EXPECT_EQ(EpromOrgName(c.width, c.code), c.org);
  }
  // A code past the table, or a flat index outside it, gives an empty name.
  EXPECT_EQ(EpromLongName(bajt, 10), "");
  EXPECT_EQ(EpromShortNameAt(30), "");
  EXPECT_EQ(EpromOrgNameAt(-1), "");
}

// Every long name is its short name, a blank or two, and its organisation.
TEST(EpromNames, LongNamesAreShortNamePlusOrganisation) {
  // A flat index has the width in its tens and the code in its units; codes 0 and 1, the
  // four-digit names, are followed by two blanks.
  for (int i = 0; i < kEpromNameCount; ++i) {
    const std::string expected = std::string(EpromShortNameAt(i)) + (i % 10 < 2 ? "  " : " ") +
                                 std::string(EpromOrgNameAt(i));
    EXPECT_EQ(EpromLongNameAt(i), expected) << i;
    const std::string suffix = i < 10 ? "x8)" : i < 20 ? "x16)" : "x32)";
    EXPECT_TRUE(std::string(EpromOrgNameAt(i)).ends_with(suffix)) << i;
  }
}

// Each case lists the names offered for that many present units; no grouping uses the double-word
// width.
TEST(AllowedConfigs, ListDependsOnPresentUnits) {
  struct Case {
    int present;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {"None"}},
      {1, {"None", "1x Byte"}},
      {2, {"None", "2x Byte", "1x Word"}},
      {3, {"None", "3x Byte", "1xWord, 1x Byte"}},
      {4, {"None", "4x Byte", "1xWord, 2x Byte", "2x Word"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const AllowedConfig& a : AllowedConfigurations(c.present)) {
      names.emplace_back(a.Name);
      int units = 0;
      for (int i = 0; i < a.Count; ++i) {
        EXPECT_NE(a.Widths[i], dslovo);
        units += BytesPerWord(a.Widths[i]);
      }
      // Every grouping but "None" uses each present unit exactly once.
      EXPECT_EQ(units, a.Count == 0 ? 0 : c.present) << a.Name;
    }
    EXPECT_EQ(names, c.names);
  }
  // With four units, item 2 is one word and two bytes, and item 3 is two words.
  const auto four = AllowedConfigurations(4);
  EXPECT_EQ(four[2].Count, 3);
  EXPECT_EQ(four[2].Widths[0], slovo);
  EXPECT_EQ(four[2].Widths[1], bajt);
  EXPECT_EQ(four[3].Widths[1], slovo);
}

}  // namespace
}  // namespace ks
