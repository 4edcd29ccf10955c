#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/pump.hpp"

namespace ks {

// Protected data files end with a 4-byte little-endian check value over all
// bytes before it: a reflected CRC-32 register (polynomial 0xEDB88320) that
// starts at the ones' complement of the byte count and is not inverted at the
// end.

inline constexpr int kTrailerOk = 0;
inline constexpr int kTrailerMismatch = -2;
inline constexpr int kTrailerUnreadable = 11;

// One table-driven register update per byte, as used by the trailer check and
// by the missing-text list of the language service.
std::uint32_t Crc32Update(std::uint32_t reg, std::span<const std::uint8_t> bytes);

// The check value for `payload` (the bytes that precede the trailer).
std::uint32_t TrailerValue(std::span<const std::uint8_t> payload);

// 0 when the last four bytes hold the check value of the rest, -2 when they
// differ, 11 when there are fewer than four bytes.
int TrailerCheckBytes(std::span<const std::uint8_t> file);

// The same over a file, read in 32 KiB blocks; `pump` (when given) runs after
// every 65th block. 11 when the file cannot be read.
int TrailerCheckFile(const std::string& path, const Pump* pump = nullptr);

}  // namespace ks
