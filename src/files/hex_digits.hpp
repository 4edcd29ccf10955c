#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ks::hex {

// Value of a hexadecimal digit in either case, or 0xFF.
inline constexpr std::array<std::uint8_t, 256> kDigit = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}();

inline bool IsDigit(char c) {
  return kDigit[static_cast<unsigned char>(c)] != 0xFF;
}
inline std::uint8_t Digit(char c) {
  return kDigit[static_cast<unsigned char>(c)];
}

// True when every character of s is a hexadecimal digit.
inline bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// Two digits at s[i]; the caller has checked them.
inline std::uint8_t Byte(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(Digit(s[i]) << 4 | Digit(s[i + 1]));
}

// n (<= 8) digits at s[i] as an unsigned value; the caller has checked them.
inline std::uint32_t Value(std::string_view s, std::size_t i, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < n; ++k) v = v << 4 | Digit(s[i + k]);
  return v;
}

// Upper-case two-digit forms of every byte.
inline constexpr std::array<char, 512> kPairs = [] {
  std::array<char, 512> t{};
  constexpr char d[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    t[2 * b] = d[b >> 4];
    t[2 * b + 1] = d[b & 15];
  }
  return t;
}();

// Appends two upper-case digits of b at p; returns the new end.
inline char* PutByte(char* p, std::uint8_t b) {
  p[0] = kPairs[2 * b];
  p[1] = kPairs[2 * b + 1];
  return p + 2;
}
inline char* PutWord(char* p, std::uint16_t w) {
  return PutByte(PutByte(p, static_cast<std::uint8_t>(w >> 8)), static_cast<std::uint8_t>(w));
}

// Decodes the digit pairs of `line` from position `from` into `out` and adds
// them up in `sum`; a last digit without its pair is only checked. False when
// a character from `from` on is not a hexadecimal digit.
inline bool DecodePairs(std::string_view line, std::size_t from, std::uint8_t* out,
                        std::size_t& pairs, unsigned& sum) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data()) + from;
  const std::size_t n = line.size() - from;
  pairs = n / 2;
  unsigned bad = 0, total = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const unsigned hi = kDigit[p[2 * i]], lo = kDigit[p[2 * i + 1]];
    bad |= hi | lo;
    const unsigned byte = (hi << 4 | lo) & 0xFF;
    out[i] = static_cast<std::uint8_t>(byte);
    total += byte;
  }
  if (n % 2 != 0) bad |= kDigit[p[n - 1]];
  sum = total;
  return (bad & 0xF0) == 0;
}

}  // namespace ks::hex
