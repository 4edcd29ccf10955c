#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/types.hpp"

namespace ks {

// One way of grouping the present physical simulators into logical ones:
// logical simulators 1..Count get the widths listed, in order.
struct AllowedConfig {
  std::string_view Name;  // "None", "1x Byte", "1xWord, 2x Byte" ...
  int Count;              // logical simulators it makes
  mixtype Widths[4];
};

// The configurations offered for `present` physical simulators (0..4); item 0
// is always "None". More than four units are treated as four.
std::span<const AllowedConfig> AllowedConfigurations(int present);

}  // namespace ks
