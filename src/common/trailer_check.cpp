/*
 * Computes and checks the CRC-32 trailer of protected data files, over bytes in memory or streamed
 * from a file. Both paths seed the register from the payload length and use the same table update,
 * so they give the same result for the same bytes.
 */
#include "common/trailer_check.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace ks {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // Each entry is the byte pushed through eight reflected shift steps of the polynomial,
    // computed at compile time.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

constexpr std::size_t kBlock = 32 * 1024;
constexpr unsigned kPumpEveryBlocks = 65;

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::uint32_t Crc32Update(std::uint32_t reg, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) reg = kTable[(reg ^ b) & 0xFFu] ^ (reg >> 8);
  return reg;
}

std::uint32_t TrailerValue(std::span<const std::uint8_t> payload) {
  // With no payload the register keeps its seed 0xFFFFFFFF, so a four-byte file matches only when
  // its trailer is FF FF FF FF.
  return Crc32Update(~static_cast<std::uint32_t>(payload.size()), payload);
}

int TrailerCheckBytes(std::span<const std::uint8_t> file) {
  if (file.size() < 4) return kTrailerUnreadable;
  const std::size_t n = file.size() - 4;
  return TrailerValue(file.first(n)) == ReadLe32(file.data() + n) ? kTrailerOk : kTrailerMismatch;
}

int TrailerCheckFile(const std::string& path, const Pump* pump) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return kTrailerUnreadable;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return kTrailerUnreadable;
  const long size = std::ftell(f.get());
  // A failed ftell returns -1, which the size test also refuses.
  if (size < 4 || std::fseek(f.get(), 0, SEEK_SET) != 0) return kTrailerUnreadable;

  std::uint64_t left = static_cast<std::uint64_t>(size) - 4;
  // The same seed as TrailerValue, taken from the payload length, which is the file size less
  // four.
  std::uint32_t reg = ~static_cast<std::uint32_t>(left);
  std::vector<std::uint8_t> block(kBlock);
  unsigned blocks = 0;
  while (left > 0) {
    const std::size_t want = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
    if (std::fread(block.data(), 1, want, f.get()) != want) return kTrailerUnreadable;
    reg = Crc32Update(reg, std::span(block.data(), want));
    left -= want;
    // The counter runs across the whole read, so the pump runs after blocks 65, 130 and so on.
    if (pump != nullptr && ++blocks % kPumpEveryBlocks == 0) (*pump)();
  }
  std::uint8_t stored[4];
  // After the payload, the file position stands at the four trailer bytes.
  if (std::fread(stored, 1, 4, f.get()) != 4) return kTrailerUnreadable;
  return reg == ReadLe32(stored) ? kTrailerOk : kTrailerMismatch;
}

}  // namespace ks
