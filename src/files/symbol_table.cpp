/*
 * Sorts the symbols by address and keeps two side tables so that lookups need no scan of the whole
 * list. reach_ holds the running highest end address, which lets At stop its backward walk early.
 * by_name_ holds indexes sorted by name, which Find searches. The constructor must build both
 * before any lookup.
 */
#include "files/symbol_table.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace ks {

SymbolTable::SymbolTable(std::vector<ElfSymbol> symbols) : symbols_(std::move(symbols)) {
  std::sort(symbols_.begin(), symbols_.end(), [](const ElfSymbol& a, const ElfSymbol& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  });
  reach_.reserve(symbols_.size());
  std::uint64_t reach = 0;
  for (const ElfSymbol& s : symbols_) {
    // An end beyond 2^64 saturates at the maximum: for address max-4 and size 10, room is 4, so
    // end becomes max.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - s.address;
    const std::uint64_t end =
        s.size > room ? std::numeric_limits<std::uint64_t>::max() : s.address + s.size;
    reach = std::max(reach, end);
    reach_.push_back(reach);
  }
  by_name_.resize(symbols_.size());
  for (std::uint32_t i = 0; i < by_name_.size(); ++i) by_name_[i] = i;
  // The stable sort keeps the address order among equal names, so Find takes the lowest address.
  std::stable_sort(by_name_.begin(), by_name_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return symbols_[a].name < symbols_[b].name;
  });
}

const ElfSymbol* SymbolTable::At(std::uint64_t address) const {
  const auto above =
      std::upper_bound(symbols_.begin(), symbols_.end(), address,
                       [](std::uint64_t a, const ElfSymbol& s) { return a < s.address; });
  if (above == symbols_.begin()) return nullptr;
  const auto last = static_cast<std::size_t>(above - symbols_.begin()) - 1;
  // Down from the nearest symbol, as long as an earlier one can still reach
  // the address: the containing symbol that starts highest wins.
  const ElfSymbol* found = nullptr;
  // Example: symbols at 0x100 (size 0x50) and 0x120 (size 0x10) give reach_ 0x150, 0x150. For
  // address 0x140 the walk skips 0x120 and finds 0x100.
  for (std::size_t i = last + 1; i-- > 0 && reach_[i] > address;) {
    const ElfSymbol& s = symbols_[i];
    // Walking down, a later hit at the same address has an earlier name and replaces the current
    // one.
    if (found != nullptr && s.address != found->address) break;
    if (address - s.address < s.size) found = &s;
  }
  if (found != nullptr) return found;
  const std::uint64_t nearest = symbols_[last].address;
  // No symbol holds the address, so this returns the first by name among those at the nearest
  // start below it.
  return &*std::lower_bound(symbols_.begin(), above, nearest,
                            [](const ElfSymbol& s, std::uint64_t a) { return s.address < a; });
}

std::optional<std::uint64_t> SymbolTable::Find(std::string_view name) const {
  const auto it = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [this](std::uint32_t i, std::string_view n) { return symbols_[i].name < n; });
  if (it == by_name_.end() || symbols_[*it].name != name) return std::nullopt;
  return symbols_[*it].address;
}

}  // namespace ks
