#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "buffer/symbol_table.hpp"

namespace ks {

// The file bytes of one loadable segment and where they go.
struct ElfSegment {
  std::uint64_t address = 0;      // load (physical) address, p_paddr
  std::uint64_t offset = 0;       // in the file, p_offset
  std::uint64_t size = 0;         // bytes in the file, p_filesz (the rest up to p_memsz is .bss)
  std::uint64_t run_address = 0;  // where the program sees them when it runs, p_vaddr

  bool operator==(const ElfSegment&) const = default;
};

// What a loader takes from an ELF executable: the segments with file bytes,
// in the order of the program headers (a later one overwrites an earlier one
// where they overlap), and the function and object symbols at their load
// addresses, sorted by address.
struct ElfImage {
  std::vector<ElfSegment> segments;
  std::vector<ElfSymbol> symbols;
};

// The file starts with the ELF magic number.
bool HasElfMagic(std::span<const std::uint8_t> head);

// Reads the program headers and the symbol table of an ELF file (32 or 64
// bits, either byte order, any machine). Every segment's bytes are checked
// to lie inside `file`. False with `error` set to the reason (plain English)
// when the file is no ELF executable or is damaged; `image` is then empty.
bool ReadElfImage(std::span<const std::uint8_t> file, ElfImage& image, std::string& error);

// The addresses the segments cover, as disjoint runs in address order, each
// run taken from the last segment that covers it (so overlapping segments
// cost their overlap once). By load addresses, or by run addresses when
// `by_run_address`. Every field of a run is its segment's, moved to the run's
// start.
std::vector<ElfSegment> CoveredRuns(std::span<const ElfSegment> segments, bool by_run_address);

}  // namespace ks
