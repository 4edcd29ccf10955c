#pragma once

#include <cstdint>

namespace ks {

// Data width of a logical simulator: 1, 2 or 4 bytes per device word.
enum mixtype : std::uint8_t { bajt = 0, slovo = 1, dslovo = 2 };

// Active level of a chip-select line.
enum lhtype : std::uint8_t { lowl = 0, highl = 1 };

// Bytes per device word of a data width.
constexpr int BytesPerWord(mixtype width) {
  return width == slovo ? 2 : width == dslovo ? 4 : 1;
}

}  // namespace ks
