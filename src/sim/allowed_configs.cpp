/*
 * Holds one fixed table of grouping choices per count of present physical simulators and returns
 * the one that matches; each table starts with the None entry.
 */
#include "sim/allowed_configs.hpp"

#include <array>

namespace ks {
namespace {

// Its Count of 0 gives no logical simulator a width, so the listed widths only fill the array.
constexpr AllowedConfig kNone{"None", 0, {bajt, bajt, bajt, bajt}};

constexpr std::array<AllowedConfig, 1> kFor0{kNone};
constexpr std::array<AllowedConfig, 2> kFor1{kNone, {"1x Byte", 1, {bajt}}};
constexpr std::array<AllowedConfig, 3> kFor2{kNone, AllowedConfig{"2x Byte", 2, {bajt, bajt}},
                                             AllowedConfig{"1x Word", 1, {slovo}}};
constexpr std::array<AllowedConfig, 3> kFor3{kNone, AllowedConfig{"3x Byte", 3, {bajt, bajt, bajt}},
                                             AllowedConfig{"1xWord, 1x Byte", 2, {slovo, bajt}}};
constexpr std::array<AllowedConfig, 4> kFor4{
    kNone, AllowedConfig{"4x Byte", 4, {bajt, bajt, bajt, bajt}},
    AllowedConfig{"1xWord, 2x Byte", 3, {slovo, bajt, bajt}},
    AllowedConfig{"2x Word", 2, {slovo, slovo}}};

}  // namespace

std::span<const AllowedConfig> AllowedConfigurations(int present) {
  // Negative counts get the None-only list, and counts above four get the four-unit list.
  if (present <= 0) return kFor0;
  switch (present) {
    case 1: return kFor1;
    case 2: return kFor2;
    case 3: return kFor3;
    default: return kFor4;
  }
}

}  // namespace ks
