/*
 * Serves three kinds of table: the fixed EPROM catalogue indexed by catalogue code, a size-order
 * table that inverts its Position column, and three name tables of 30 entries indexed by width
 * times ten plus code. Every lookup checks its code or index first. On a bad one it falls back to
 * nullptr, 0, -1 or an empty view rather than reading past a table.
 */
#include "sim/eprom_catalogue.hpp"

#include <array>

namespace ks {
namespace {

// Row i is catalogue code i. The 27100 row has the same size as the 27010, yet sits between the
// 27010 and the 27020 in size order.
constexpr std::array<EpromInfo, kEpromTypeCount> kCatalogue{{
    {"2716", 0x800, 24, false, 0, 0x00},
    {"2732", 0x1000, 24, false, 1, 0x01},
    {"2764", 0x2000, 28, false, 2, 0x02},
    {"27128", 0x4000, 28, false, 3, 0x04},
    {"27256", 0x8000, 28, false, 4, 0x08},
    {"27512", 0x10000, 28, false, 5, 0x10},
    {"27010", 0x20000, 32, false, 6, 0x20},
    {"27020", 0x40000, 32, false, 8, 0x40},
    {"27040", 0x80000, 32, false, 9, 0x80},
    {"27100", 0x20000, 32, true, 7, 0x20},
}};

// Codes in size order (the inverse of the Position column).
constexpr std::array<std::uint8_t, kEpromTypeCount> kBySize{0, 1, 2, 3, 4, 5, 6, 9, 7, 8};

// The entries form three groups of ten in catalogue code order, one group per width. Width value 1
// with code 9 therefore selects entry 19, "2x 27100 (128k x16)".
constexpr std::array<std::string_view, kEpromNameCount> kLongNames{
    "2716  (2k x8)",       "2732  (4k x8)",       "2764 (8k x8)",        "27128 (16k x8)",
    "27256 (32k x8)",      "27512 (64k x8)",      "27010 (128k x8)",     "27020 (256k x8)",
    "27040 (512k x8)",     "27100 (128k x8)",     "2x 2716  (2k x16)",   "2x 2732  (4k x16)",
    "2x 2764 (8k x16)",    "2x 27128 (16k x16)",  "2x 27256 (32k x16)",  "2x 27512 (64k x16)",
    "2x 27010 (128k x16)", "2x 27020 (256k x16)", "2x 27040 (512k x16)", "2x 27100 (128k x16)",
    "4x 2716  (2k x32)",   "4x 2732  (4k x32)",   "4x 2764 (8k x32)",    "4x 27128 (16k x32)",
    "4x 27256 (32k x32)",  "4x 27512 (64k x32)",  "4x 27010 (128k x32)", "4x 27020 (256k x32)",
    "4x 27040 (512k x32)", "4x 27100 (128k x32)",
};

constexpr std::array<std::string_view, kEpromNameCount> kShortNames{
    "2716",     "2732",     "2764",     "27128",    "27256",    "27512",    "27010",    "27020",
    "27040",    "27100",    "2x 2716",  "2x 2732",  "2x 2764",  "2x 27128", "2x 27256", "2x 27512",
    "2x 27010", "2x 27020", "2x 27040", "2x 27100", "4x 2716",  "4x 2732",  "4x 2764",  "4x 27128",
    "4x 27256", "4x 27512", "4x 27010", "4x 27020", "4x 27040", "4x 27100",
};

constexpr std::array<std::string_view, kEpromNameCount> kOrgNames{
    "(2k x8)",    "(4k x8)",    "(8k x8)",    "(16k x8)",   "(32k x8)",   "(64k x8)",
    "(128k x8)",  "(256k x8)",  "(512k x8)",  "(128k x8)",  "(2k x16)",   "(4k x16)",
    "(8k x16)",   "(16k x16)",  "(32k x16)",  "(64k x16)",  "(128k x16)", "(256k x16)",
    "(512k x16)", "(128k x16)", "(2k x32)",   "(4k x32)",   "(8k x32)",   "(16k x32)",
    "(32k x32)",  "(64k x32)",  "(128k x32)", "(256k x32)", "(512k x32)", "(128k x32)",
};

// Combined with NameIndex's -1, this turns an unknown width or code into an empty name.
std::string_view NameAt(const std::array<std::string_view, kEpromNameCount>& table, int index) {
  if (index < 0 || index >= kEpromNameCount) return {};
  return table[static_cast<std::size_t>(index)];
}

// Widths above dslovo have no group, so -1 is returned. Code 2 at width value 2 gives index 22.
int NameIndex(mixtype width, int code) {
  if (!ValidEpromCode(code) || width > dslovo) return -1;
  return static_cast<int>(width) * 10 + code;
}

}  // namespace

const EpromInfo* FindEprom(int code) {
  // The row is reached by code directly, which holds because the catalogue rows are in code order.
  return ValidEpromCode(code) ? &kCatalogue[static_cast<std::size_t>(code)] : nullptr;
}

std::int32_t EpromSize(int code) {
  const EpromInfo* e = FindEprom(code);
  return e ? e->Size : 0;
}

std::uint8_t EpromPins(int code) {
  const EpromInfo* e = FindEprom(code);
  return e ? e->Pins : 0;
}

bool EpromIs27100(int code) {
  const EpromInfo* e = FindEprom(code);
  return e && e->Is27100;
}

std::uint8_t EpromSizeCode(int code) {
  const EpromInfo* e = FindEprom(code);
  return e ? e->SizeCode : 0;
}

int TypeToPosition(int code) {
  const EpromInfo* e = FindEprom(code);
  return e ? e->Position : -1;
}

int PositionToType(int position) {
  // Position 0 is also the 2716's, so a caller cannot tell an unknown position from the 2716 by
  // the result.
  if (position < 0 || position >= kEpromTypeCount) return 0;
  return kBySize[static_cast<std::size_t>(position)];
}

// Matches only the short catalogue names against the whole string, so "2x 2716" or "27100 (128k
// x8)" give -1.
int EpromPositionByName(std::string_view name) {
  for (const EpromInfo& e : kCatalogue)
    if (e.Name == name) return e.Position;
  return -1;
}

std::string_view EpromLongNameAt(int index) {
  return NameAt(kLongNames, index);
}
std::string_view EpromShortNameAt(int index) {
  return NameAt(kShortNames, index);
}
std::string_view EpromOrgNameAt(int index) {
  return NameAt(kOrgNames, index);
}

std::string_view EpromLongName(mixtype width, int code) {
  return EpromLongNameAt(NameIndex(width, code));
}
std::string_view EpromShortName(mixtype width, int code) {
  return EpromShortNameAt(NameIndex(width, code));
}
std::string_view EpromOrgName(mixtype width, int code) {
  return EpromOrgNameAt(NameIndex(width, code));
}

}  // namespace ks
