#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// A named function or data object of an executable, at the address where its
// bytes are loaded (which is where they sit in the buffer).
struct ElfSymbol {
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  std::string name;
  bool function = false;

  bool operator==(const ElfSymbol&) const = default;
};

// The symbols of a loaded executable, sorted by address, with the two
// lookups the buffer views need: which symbol an address belongs to, and
// where a name lies.
class SymbolTable {
 public:
  SymbolTable() = default;
  explicit SymbolTable(std::vector<ElfSymbol> symbols);

  const std::vector<ElfSymbol>& symbols() const { return symbols_; }
  bool empty() const { return symbols_.empty(); }
  std::size_t size() const { return symbols_.size(); }

  // The symbol whose bytes hold `address`; when none does, the nearest one
  // starting below it. nullptr when no symbol starts at or below `address`.
  // Of symbols sharing an address the first by name is taken.
  const ElfSymbol* At(std::uint64_t address) const;
  // The address of the symbol called `name` (the lowest one when several
  // share the name).
  std::optional<std::uint64_t> Find(std::string_view name) const;

 private:
  std::vector<ElfSymbol> symbols_;  // by address, then by name
  // The highest end (address + size) of symbols_[0..i]: a walk down from an
  // address stops where no earlier symbol can reach it.
  std::vector<std::uint64_t> reach_;
  std::vector<std::uint32_t> by_name_;  // indexes into symbols_, by name, then address
};

}  // namespace ks
