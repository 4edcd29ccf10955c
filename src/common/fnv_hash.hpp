#pragma once

#include <cstddef>
#include <cstdint>

namespace ks {

inline constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

// FNV-1a over `n` bytes, continuing from `h` (kFnvStart for a new hash):
// each step is a bijection of the state, so two inputs of the same length
// that differ in one byte never hash alike.
inline std::uint64_t Fnv1a64(const std::uint8_t* bytes, std::size_t n,
                             std::uint64_t h = kFnvStart) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace ks
