#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ks {

// Layout of the shared registry block, byte for byte (little-endian).
namespace registry {
constexpr std::size_t kBlockSize = 25369;
constexpr std::int32_t kLayoutMark = 256;
constexpr int kMaxEntries = 16;
constexpr std::size_t kEntrySize = 1521;
constexpr std::size_t kMarkOffset = 0;
constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kEntriesOffset = 8;
constexpr std::size_t kDriverFlagOffset = 24344;
// Within an entry.
constexpr std::size_t kIdentity = 0;
constexpr std::size_t kHiddenHandle = 4;
constexpr std::size_t kHiddenName = 8;
constexpr std::size_t kHiddenNameSize = 256;
constexpr std::size_t kWords = 264;
constexpr std::size_t kWordsSize = 200;
constexpr std::size_t kLpts = 464;
constexpr int kLptSlots = 8;
constexpr std::size_t kFlagByte = 496;
static_assert(kEntriesOffset + kMaxEntries * kEntrySize == kDriverFlagOffset);
static_assert(kDriverFlagOffset + 1 + 1024 == kBlockSize);
}  // namespace registry

// Checked access to a registry block that other processes write too: every
// read and write stays inside the block, whatever it holds.
class RegistryBlock {
 public:
  explicit RegistryBlock(std::span<std::uint8_t> bytes) : b_(bytes) {}
  bool Valid() const { return b_.size() >= registry::kBlockSize; }

  void InitHeader();
  // Brings what another process may have written back into range: the
  // layout mark, a count in 0..16, zero-terminated hidden window names, LPT
  // lists of numbers 1..8 ending at the first 0 (or the eighth slot).
  void Sanitize();

  int Count() const;
  void SetCount(int n) { WriteI32(registry::kCountOffset, n); }
  std::uint8_t DriverFlag() const { return b_[registry::kDriverFlagOffset]; }
  void SetDriverFlag(std::uint8_t v) { b_[registry::kDriverFlagOffset] = v; }

  std::int32_t Identity(int entry) const { return ReadI32(At(entry, registry::kIdentity)); }
  std::string HiddenName(int entry) const;
  int Lpt(int entry, int slot) const {
    return ReadI32(At(entry, registry::kLpts + 4u * static_cast<std::size_t>(slot)));
  }
  bool Holds(int entry, int lpt) const;

  // Fills an entry as registration does.
  void FillEntry(int entry, std::int32_t identity, std::int32_t hidden_handle,
                 const std::string& hidden_name);
  // Appends to the entry's list; false when all eight slots are used.
  bool AddLpt(int entry, int lpt);
  // Removes from the list (later numbers move up); false when not in it.
  bool RemoveLpt(int entry, int lpt);
  // Removes an entry: later entries shift down by one, the count drops.
  void RemoveEntry(int entry);

  int FindIdentity(std::int32_t identity) const;
  // The first entry holding `lpt`, -1 for none.
  int OwnerOf(int lpt) const;

 private:
  std::size_t At(int entry, std::size_t field) const {
    return registry::kEntriesOffset + static_cast<std::size_t>(entry) * registry::kEntrySize +
           field;
  }
  std::int32_t ReadI32(std::size_t off) const;
  void WriteI32(std::size_t off, std::int32_t v);

  std::span<std::uint8_t> b_;
};

}  // namespace ks
