#include "buffer/checksums.hpp"

#include <algorithm>
#include <vector>

#include "buffer/buffer_state.hpp"

namespace ks {
namespace {

// The registers run as the usual table-driven CRC (the byte is XORed into
// the top of the register before the table step), which equals this
// program's register (data bits shifted in at bit 0) after two further zero
// bytes: C = R * x^16 mod P. Since P has bit 0 set, that map is invertible,
// and R is looked up from C at the end.
struct Crc {
  std::uint16_t poly;
  std::array<std::array<std::uint16_t, 256>, 8> slice{};  // byte followed by k zero bytes
  std::vector<std::uint16_t> to_register;                 // C -> R

  explicit Crc(std::uint16_t p) : poly(p), to_register(0x10000) {
    for (unsigned top = 0; top < 256; ++top) {
      unsigned r = top << 8;
      for (int bit = 0; bit < 8; ++bit) r = ((r << 1) ^ ((r & 0x8000) ? poly : 0)) & 0xFFFF;
      slice[0][top] = static_cast<std::uint16_t>(r);
    }
    for (std::size_t k = 1; k < 8; ++k)
      for (unsigned i = 0; i < 256; ++i) {
        const std::uint16_t prev = slice[k - 1][i];
        slice[k][i] = static_cast<std::uint16_t>((prev << 8) ^ slice[0][prev >> 8]);
      }
    // R * x^16 mod P for every R: the register R after two zero bytes.
    for (unsigned r = 0; r < 0x10000; ++r) {
      std::uint16_t c = static_cast<std::uint16_t>(r);
      for (int i = 0; i < 2; ++i) c = Step(c, 0);
      to_register[c] = static_cast<std::uint16_t>(r);
    }
  }
  std::uint16_t Step(std::uint16_t c, std::uint8_t b) const {
    return static_cast<std::uint16_t>((c << 8) ^ slice[0][((c >> 8) ^ b) & 0xFF]);
  }
  std::uint16_t Eight(std::uint16_t c, const std::uint8_t* d) const {
    return static_cast<std::uint16_t>(slice[7][d[0] ^ (c >> 8)] ^ slice[6][d[1] ^ (c & 0xFF)] ^
                                      slice[5][d[2]] ^ slice[4][d[3]] ^ slice[3][d[4]] ^
                                      slice[2][d[5]] ^ slice[1][d[6]] ^ slice[0][d[7]]);
  }
};

const Crc& CcittCrc() {
  static const Crc crc(kPolyCCITT);
  return crc;
}
const Crc& XModemCrc() {
  static const Crc crc(kPolyXModemRow);
  return crc;
}

// Sum with end-around carry, from the plain sum: each carry out of bit 15
// comes back in at bit 0, so the register is the plain sum folded into 16
// bits; it is 0 only when the plain sum is.
std::uint16_t EndAroundCarry(std::uint64_t sum) {
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

void ChecksumAccumulator::Feed(const std::uint8_t* data, std::size_t count) {
  std::size_t i = 0;
  if (count == 0) return;
  // Byte sums: a 32-bit partial sum cannot overflow within 16 MiB.
  for (std::size_t from = 0; from < count; from += std::size_t{1} << 24) {
    const std::size_t to = std::min(count, from + (std::size_t{1} << 24));
    std::uint32_t s = 0;
    for (std::size_t k = from; k < to; ++k) s += data[k];
    byte_sum_ += s;
  }
  // Word sums: complete the waiting pair first, then whole pairs.
  if (have_low_) {
    word_sum_ += static_cast<std::uint64_t>(low_ | data[0] << 8);
    have_low_ = false;
    i = 1;
  }
  {
    std::uint64_t lo = 0, hi = 0;
    std::size_t k = i;
    for (; k + 1 < count; k += 2) {
      lo += data[k];
      hi += data[k + 1];
    }
    word_sum_ += lo + (hi << 8);
    if (k < count) {
      have_low_ = true;
      low_ = data[k];
    }
  }
  // The two registers, eight bytes per step.
  const Crc& a = CcittCrc();
  const Crc& b = XModemCrc();
  std::uint16_t c = ccitt_, x = xmodem_;
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    c = a.Eight(c, data + k);
    x = b.Eight(x, data + k);
  }
  for (; k < count; ++k) {
    c = a.Step(c, data[k]);
    x = b.Step(x, data[k]);
  }
  ccitt_ = c;
  xmodem_ = x;
}

ChecksumValues ChecksumAccumulator::Values() const {
  ChecksumValues v{};
  v[kSumByte] = static_cast<std::uint16_t>(byte_sum_);
  v[kSumWord] = static_cast<std::uint16_t>(word_sum_);
  v[kSumByteCY] = EndAroundCarry(byte_sum_);
  v[kSumWordCY] = EndAroundCarry(word_sum_);
  v[kSumCCITT] = CcittCrc().to_register[ccitt_];
  v[kSumXModem] = XModemCrc().to_register[xmodem_];
  return v;
}

std::uint16_t ChecksumInForm(std::uint16_t value, int form) {
  switch (form) {
    case kFormNeg: return static_cast<std::uint16_t>(value ^ 0xFFFF);
    case kFormSuppl: return static_cast<std::uint16_t>(0x10000 - value);
    default: return value;
  }
}

namespace {

// Reads [start, end] through the byte read slot in pieces of 64 KiB and hands
// each to `fn` with its first address; stops at a buffer error.
template <typename Fn>
void ForEachPiece(BufferState& buffer, std::int32_t start, std::int32_t end, Fn fn) {
  if (end < start) return;
  constexpr std::int32_t kPiece = 64 * 1024;
  std::vector<std::uint8_t> piece(
      static_cast<std::size_t>(std::min<std::int64_t>(kPiece, std::int64_t{end} - start + 1)));
  for (std::int64_t a = start; a <= end; a += kPiece) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, end - a + 1));
    buffer.RBUFFERBLOCK(static_cast<std::int32_t>(a), piece.data(), n);
    if (buffer.BUFFERR != kBuffOk) break;
    fn(piece.data(), n, a);
  }
}

}  // namespace

ChecksumValues ComputeChecksums(BufferState& buffer, std::int32_t start, std::int32_t end) {
  ChecksumAccumulator acc;
  ForEachPiece(buffer, start, end, [&](const std::uint8_t* data, std::int32_t n, std::int64_t) {
    acc.Feed(data, static_cast<std::size_t>(n));
  });
  return acc.Values();
}

std::vector<ChecksumValues> ComputeLaneChecksums(BufferState& buffer, std::int32_t start,
                                                 std::int32_t end, int lanes,
                                                 ChecksumValues* whole) {
  if (lanes != 2 && lanes != 4) {
    const ChecksumValues all = ComputeChecksums(buffer, start, end);
    if (whole != nullptr) *whole = all;
    return {all};
  }
  std::vector<ChecksumAccumulator> acc(static_cast<std::size_t>(lanes));
  ChecksumAccumulator all;
  std::vector<std::uint8_t> lane;
  ForEachPiece(buffer, start, end, [&](const std::uint8_t* data, std::int32_t n, std::int64_t a) {
    if (whole != nullptr) all.Feed(data, static_cast<std::size_t>(n));
    lane.resize(static_cast<std::size_t>(n) / 2 + 1);
    for (int k = 0; k < lanes; ++k) {
      // The first byte of this piece that belongs to lane k.
      const auto skip = static_cast<std::int32_t>(((k - a) % lanes + lanes) % lanes);
      std::size_t m = 0;
      for (std::int32_t i = skip; i < n; i += lanes) lane[m++] = data[i];
      acc[static_cast<std::size_t>(k)].Feed(lane.data(), m);
    }
  });
  if (whole != nullptr) *whole = all.Values();
  std::vector<ChecksumValues> out;
  for (const ChecksumAccumulator& a : acc) out.push_back(a.Values());
  return out;
}

std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return s;
}

}  // namespace ks
