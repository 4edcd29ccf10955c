#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ks {

class BufferState;

// The six 16-bit checksums, in the order of the result rows and the kind list.
enum ChecksumKind : int {
  kSumByte = 0,
  kSumWord = 1,
  kSumByteCY = 2,
  kSumWordCY = 3,
  kSumCCITT = 4,
  kSumXModem = 5,
};
inline constexpr int kChecksumKinds = 6;

// The three forms of a value, in column order.
enum ChecksumForm : int { kFormSum = 0, kFormNeg = 1, kFormSuppl = 2 };
inline constexpr int kChecksumForms = 3;

// Row labels (English; they go through the text lookup before showing).
inline constexpr std::array<const char*, kChecksumKinds> kChecksumRowLabels = {
    "Byte:", "Word:", "Byte (CY):", "Word (CY):", "CRC-CCITT:", "CRC-XModem:"};
// The kind list's texts before they are cut at the colon.
inline constexpr std::array<const char*, kChecksumKinds> kChecksumKindTexts = {
    "Byte:", "Word:", "Byte (CY):", "Word (CY):", "CCITT:", "XModem:"};
inline constexpr std::array<const char*, kChecksumForms> kChecksumFormTexts = {"Sum", "Neg.",
                                                                               "Suppl."};

// The shift-register polynomials: data bits go in at bit 0, most significant
// bit first; the bit falling out of bit 15 decides the XOR. No initial value,
// no augmentation, no reflection, no final XOR.
inline constexpr std::uint16_t kPolyCCITT = 0x1021;
inline constexpr std::uint16_t kPolyXModemRow = 0x8005;

using ChecksumValues = std::array<std::uint16_t, kChecksumKinds>;

// All six registers over a run of bytes fed in one or more pieces.
class ChecksumAccumulator {
 public:
  void Feed(const std::uint8_t* data, std::size_t count);
  ChecksumValues Values() const;

 private:
  std::uint64_t byte_sum_ = 0;  // plain sum; Byte and Byte (CY) both follow from it
  std::uint64_t word_sum_ = 0;  // sum of the completed pairs
  bool have_low_ = false;       // a pair's low byte is waiting for its high byte
  std::uint8_t low_ = 0;
  // The CRC registers in the table-driven form (see checksums.cpp).
  std::uint16_t ccitt_ = 0;
  std::uint16_t xmodem_ = 0;
};

// Sum, Neg. (ones' complement) or Suppl. (two's complement) of a value.
std::uint16_t ChecksumInForm(std::uint16_t value, int form);

// The six checksums over the byte range [start, end] of the current buffer,
// read through the byte read slot (its block function when it has one, so a
// substituted slot sees every byte). end < start: all six are 0.
ChecksumValues ComputeChecksums(BufferState& buffer, std::int32_t start, std::int32_t end);

// The six checksums of each byte lane of [start, end]: with `lanes` lanes
// (2 for a 16-bit, 4 for a 32-bit simulator) lane k holds the bytes at
// buffer addresses that leave k when divided by `lanes`, which is what the
// EPROM on data bits 8k..8k+7 holds. One entry per lane, lane 0 first; a
// lane count other than 2 or 4 gives one entry, the whole range. With
// `whole` the six checksums of the whole range come from the same reading.
std::vector<ChecksumValues> ComputeLaneChecksums(BufferState& buffer, std::int32_t start,
                                                 std::int32_t end, int lanes,
                                                 ChecksumValues* whole = nullptr);

// Four upper-case hexadecimal digits.
std::string Hex4(std::uint16_t value);

}  // namespace ks
