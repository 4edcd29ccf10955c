#pragma once

#include <cstdint>

namespace ks {

// One range bar of the address display: the whole length and up to three
// ranges drawn over each other in order (a range whose end lies before its
// begin is not drawn).
struct RangeBarValues {
  std::int32_t whole = 0;
  std::int32_t begin[3] = {0, 0, 0};
  std::int32_t end[3] = {-1, -1, -1};
  bool operator==(const RangeBarValues&) const = default;
};

}  // namespace ks
