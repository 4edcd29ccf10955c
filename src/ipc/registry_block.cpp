/*
 * Reads and writes the fixed-layout shared registry block through a span of bytes. Fields are
 * little-endian 32-bit values. The block holds up to sixteen entries, each with an identity, a
 * hidden-window handle and name, and a list of up to eight LPT numbers. Sanitize pulls what other
 * processes wrote back into range, and Count clamps independently. Entries stay packed, since
 * RemoveEntry shifts later ones down. LPT lists stay packed toward slot 0, so the first 0 ends
 * each list.
 */
#include "ipc/registry_block.hpp"

#include <algorithm>
#include <cstring>

namespace ks {

using namespace registry;

std::int32_t RegistryBlock::ReadI32(std::size_t off) const {
  // Built byte by byte, so the value is little-endian whatever the host order, and needs no
  // alignment.
  const std::uint32_t v =
      static_cast<std::uint32_t>(b_[off]) | static_cast<std::uint32_t>(b_[off + 1]) << 8 |
      static_cast<std::uint32_t>(b_[off + 2]) << 16 | static_cast<std::uint32_t>(b_[off + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

void RegistryBlock::WriteI32(std::size_t off, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    b_[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void RegistryBlock::InitHeader() {
  WriteI32(kMarkOffset, kLayoutMark);
  WriteI32(kCountOffset, 0);
  SetDriverFlag(0);
}

int RegistryBlock::Count() const {
  const std::int32_t n = ReadI32(kCountOffset);
  // Clamps to 0..kMaxEntries, e.g. -3 gives 0 and 40 gives 16, so loops over entries stay inside
  // the block.
  return n < 0 ? 0 : n > kMaxEntries ? kMaxEntries : n;
}

void RegistryBlock::Sanitize() {
  if (ReadI32(kMarkOffset) != kLayoutMark) WriteI32(kMarkOffset, kLayoutMark);
  const int n = Count();
  if (ReadI32(kCountOffset) != n) SetCount(n);
  for (int e = 0; e < n; ++e) {
    // Forces a terminator into the name's last byte.
    b_[At(e, kHiddenName + kHiddenNameSize - 1)] = 0;
    bool ended = false;
    for (int s = 0; s < kLptSlots; ++s) {
      const std::size_t off = At(e, kLpts + 4u * static_cast<std::size_t>(s));
      const std::int32_t v = ReadI32(off);
      // Once a slot falls outside 1..8, it and every later slot are zeroed, e.g. {2, 9, 4} becomes
      // {2, 0, 0}.
      if (ended || v < 1 || v > 8) {
        ended = true;
        if (v != 0) WriteI32(off, 0);
      }
    }
  }
}

std::string RegistryBlock::HiddenName(int entry) const {
  const auto* p = reinterpret_cast<const char*>(&b_[At(entry, kHiddenName)]);
  // strnlen stops at the field's end even without a terminator.
  return std::string(p, strnlen(p, kHiddenNameSize));
}

bool RegistryBlock::Holds(int entry, int lpt) const {
  for (int s = 0; s < kLptSlots; ++s) {
    const int v = Lpt(entry, s);
    if (v == 0) return false;
    if (v == lpt) return true;
  }
  return false;
}

void RegistryBlock::FillEntry(int entry, std::int32_t identity, std::int32_t hidden_handle,
                              const std::string& hidden_name) {
  WriteI32(At(entry, kIdentity), identity);
  WriteI32(At(entry, kHiddenHandle), hidden_handle);
  std::memset(&b_[At(entry, kHiddenName)], 0, kHiddenNameSize);
  // At most 255 bytes are copied, leaving the zeroed last byte as terminator.
  std::memcpy(&b_[At(entry, kHiddenName)], hidden_name.data(),
              std::min(hidden_name.size(), kHiddenNameSize - 1));
  std::memset(&b_[At(entry, kWords)], 0, kWordsSize);
  std::memset(&b_[At(entry, kLpts)], 0, 4u * kLptSlots);
  b_[At(entry, kFlagByte)] = 0;
}

bool RegistryBlock::AddLpt(int entry, int lpt) {
  for (int s = 0; s < kLptSlots; ++s) {
    // Appends at the first free slot without checking for duplicates.
    if (Lpt(entry, s) == 0) {
      WriteI32(At(entry, kLpts + 4u * static_cast<std::size_t>(s)), lpt);
      return true;
    }
  }
  return false;
}

bool RegistryBlock::RemoveLpt(int entry, int lpt) {
  for (int s = 0; s < kLptSlots; ++s) {
    const int v = Lpt(entry, s);
    if (v == 0) return false;
    if (v != lpt) continue;
    // Later numbers move up one slot and the last slot is zeroed, e.g. removing 5 from {3,5,7}
    // gives {3,7,0}.
    for (int t = s; t + 1 < kLptSlots; ++t)
      WriteI32(At(entry, kLpts + 4u * static_cast<std::size_t>(t)), Lpt(entry, t + 1));
    WriteI32(At(entry, kLpts + 4u * (kLptSlots - 1)), 0);
    return true;
  }
  return false;
}

void RegistryBlock::RemoveEntry(int entry) {
  const int n = Count();
  if (entry < 0 || entry >= n) return;
  // memmove because source and destination overlap.
  if (entry + 1 < n)
    std::memmove(&b_[At(entry, 0)], &b_[At(entry + 1, 0)],
                 static_cast<std::size_t>(n - entry - 1) * kEntrySize);
  SetCount(n - 1);
}

int RegistryBlock::FindIdentity(std::int32_t identity) const {
  const int n = Count();
  for (int e = 0; e < n; ++e)
    if (Identity(e) == identity) return e;
  return -1;
}

int RegistryBlock::OwnerOf(int lpt) const {
  // 0 marks an empty slot, so nobody owns it.
  if (lpt == 0) return -1;
  const int n = Count();
  for (int e = 0; e < n; ++e)
    if (Holds(e, lpt)) return e;
  return -1;
}

}  // namespace ks
