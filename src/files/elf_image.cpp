#include "files/elf_image.hpp"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <queue>
#include <string_view>

namespace ks {
namespace {

constexpr std::string_view kElfNoLoadableSegment =
    "no loadable segment: an object file, not an executable?";
constexpr std::uint64_t kElfAddressMax = std::numeric_limits<std::uint64_t>::max();

struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

std::string ElfHex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// libelf's reason for its last failure (and the failure is taken).
std::string LibelfReason() {
  const int code = elf_errno();
  const char* text = code != 0 ? elf_errmsg(code) : nullptr;
  return text != nullptr ? text : "unknown libelf error";
}

// The header fields the checks need, besides what libelf reads.
struct ElfFacts {
  std::size_t file_size = 0;
  std::uint64_t address_max = 0;  // the largest address of the file's class
  bool arm = false;
};

// A table of `count` entries of `entry` bytes at `offset` lies in the file.
bool ElfTableFits(std::uint64_t offset, std::uint64_t count, std::size_t entry,
                  const ElfFacts& facts) {
  return offset <= facts.file_size && count <= (facts.file_size - offset) / entry;
}

std::string ElfTablePastEnd(const char* table, std::uint64_t count, std::uint64_t offset,
                            const ElfFacts& facts) {
  return std::string("the ") + table + " table (" + std::to_string(count) +
         " entries at file offset " + ElfHex(offset) + ") lies past the end of the file (" +
         ElfHex(facts.file_size) + " bytes)";
}

// The section header table, when there is one, lies whole in the file
// (libelf passes over a cut one in silence, and the symbols with it).
bool CheckElfSections(Elf* elf, const GElf_Ehdr& header, const ElfFacts& facts,
                      std::string& error) {
  if (header.e_shoff == 0) return true;
  const std::size_t entry = gelf_fsize(elf, ELF_T_SHDR, 1, EV_CURRENT);
  if (entry == 0 || header.e_shentsize != entry) {
    error = "section header entries of " + std::to_string(header.e_shentsize) +
            " bytes where this ELF class has " + std::to_string(entry);
    return false;
  }
  // A count of 0 says that section 0 holds it; section 0 is there anyway.
  std::size_t count = header.e_shnum;
  if (count == 0 && elf_getshdrnum(elf, &count) != 0) {
    error = "cannot read the number of sections: " + LibelfReason();
    return false;
  }
  count = std::max<std::size_t>(count, 1);
  if (!ElfTableFits(header.e_shoff, count, entry, facts)) {
    error = ElfTablePastEnd("section header", count, header.e_shoff, facts);
    return false;
  }
  return true;
}

// The number of program headers as the file gives it: e_phnum, or with
// PN_XNUM the sh_info of section 0. (libelf's count is cut to what fits in
// the file, which would hide a damaged header.)
bool ElfProgramHeaderCount(Elf* elf, const GElf_Ehdr& header, std::size_t& count,
                           std::string& error) {
  if (elf_getphdrnum(elf, &count) != 0) {
    error = "cannot read the number of program headers: " + LibelfReason();
    return false;
  }
  if (header.e_phnum != PN_XNUM) {
    count = header.e_phnum;
    return true;
  }
  GElf_Shdr first;
  Elf_Scn* zero = elf_getscn(elf, 0);
  if (zero == nullptr || gelf_getshdr(zero, &first) == nullptr) {
    error = "cannot read section 0, which holds the number of program headers: " + LibelfReason();
    return false;
  }
  count = first.sh_info;
  return true;
}

// The PT_LOAD segments that have file bytes, each checked against the file.
bool ReadElfSegments(Elf* elf, const GElf_Ehdr& header, const ElfFacts& facts,
                     std::vector<ElfSegment>& segments, std::string& error) {
  std::size_t count = 0;
  if (!ElfProgramHeaderCount(elf, header, count, error)) return false;
  if (count == 0) return true;
  const std::size_t entry = gelf_fsize(elf, ELF_T_PHDR, 1, EV_CURRENT);
  if (entry == 0 || header.e_phentsize != entry) {
    error = "program header entries of " + std::to_string(header.e_phentsize) +
            " bytes where this ELF class has " + std::to_string(entry);
    return false;
  }
  if (!ElfTableFits(header.e_phoff, count, entry, facts)) {
    error = ElfTablePastEnd("program header", count, header.e_phoff, facts);
    return false;
  }
  const std::uint64_t size = facts.file_size;
  for (std::size_t i = 0; i < count; ++i) {
    GElf_Phdr ph;
    if (gelf_getphdr(elf, static_cast<int>(i), &ph) == nullptr) {
      error = "cannot read program header " + std::to_string(i) + ": " + LibelfReason();
      return false;
    }
    if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
    const std::string which = "segment " + std::to_string(i) + ": ";
    if (ph.p_filesz > ph.p_memsz) {
      error = which + "more bytes in the file (" + ElfHex(ph.p_filesz) + ") than in memory (" +
              ElfHex(ph.p_memsz) + ")";
      return false;
    }
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) {
      error = which + ElfHex(ph.p_filesz) + " bytes at file offset " + ElfHex(ph.p_offset) +
              " lie past the end of the file (" + ElfHex(size) + " bytes)";
      return false;
    }
    const auto passes_end = [&](std::uint64_t address) {
      return address > facts.address_max || ph.p_filesz - 1 > facts.address_max - address;
    };
    if (passes_end(ph.p_paddr) || passes_end(ph.p_vaddr)) {
      const bool load = passes_end(ph.p_paddr);
      error = which + (load ? "load address " : "run address ") +
              ElfHex(load ? ph.p_paddr : ph.p_vaddr) + " plus " + ElfHex(ph.p_filesz) +
              " bytes runs past the end of the address space";
      return false;
    }
    segments.push_back({ph.p_paddr, ph.p_offset, ph.p_filesz, ph.p_vaddr});
  }
  return true;
}

// The symbol table: .symtab, else .dynsym; nullptr when there is neither.
Elf_Scn* FindSymbolTable(Elf* elf, GElf_Shdr& found, std::string& error) {
  Elf_Scn* dynamic = nullptr;
  GElf_Shdr dynamic_header{};
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr sh;
    if (gelf_getshdr(scn, &sh) == nullptr) {
      error = "cannot read a section header: " + LibelfReason();
      return nullptr;
    }
    if (sh.sh_type == SHT_SYMTAB) {
      found = sh;
      return scn;
    }
    if (sh.sh_type == SHT_DYNSYM && dynamic == nullptr) {
      dynamic = scn;
      dynamic_header = sh;
    }
  }
  found = dynamic_header;
  return dynamic;
}

// A function or object symbol with a name, before its address is mapped.
struct ElfSymbolEntry {
  std::uint64_t run_address;
  std::uint64_t size;
  std::size_t name_offset;
  bool function;
};

// The load address of each entry through the segment holding its run
// address in its file bytes; entries that map nowhere are dropped.
bool MapElfSymbols(Elf* elf, std::size_t names, const std::vector<ElfSymbolEntry>& entries,
                   std::span<const ElfSegment> segments, const ElfFacts& facts,
                   std::vector<ElfSymbol>& symbols, std::string& error) {
  const std::vector<ElfSegment> runs = CoveredRuns(segments, true);
  // The names may repeat parts of the string table, so their total is held
  // to the file's size: a few hundred bytes of file cannot ask for gigabytes.
  std::uint64_t name_room = facts.file_size;
  for (const ElfSymbolEntry& e : entries) {
    const auto run =
        std::upper_bound(runs.begin(), runs.end(), e.run_address,
                         [](std::uint64_t a, const ElfSegment& r) { return a < r.run_address; });
    if (run == runs.begin()) continue;
    const ElfSegment& r = *(run - 1);
    const std::uint64_t into = e.run_address - r.run_address;
    if (into >= r.size) continue;
    const char* name = elf_strptr(elf, names, e.name_offset);
    if (name == nullptr) {
      error = "a symbol's name lies outside its string table: " + LibelfReason();
      return false;
    }
    const std::size_t length = std::strlen(name);
    if (length == 0) continue;
    if (length > name_room) {
      error = "the symbol names take more room than the whole file";
      return false;
    }
    name_room -= length;
    symbols.push_back({r.address + into, e.size, std::string(name, length), e.function});
  }
  return true;
}

// The function and object symbols that lie in the segments' file bytes, at
// their load addresses.
bool ReadElfSymbols(Elf* elf, std::span<const ElfSegment> segments, const ElfFacts& facts,
                    std::vector<ElfSymbol>& symbols, std::string& error) {
  GElf_Shdr table_header{};
  Elf_Scn* table = FindSymbolTable(elf, table_header, error);
  if (table == nullptr) return error.empty();
  Elf_Data* data = elf_getdata(table, nullptr);
  const std::size_t entry = gelf_fsize(elf, ELF_T_SYM, 1, EV_CURRENT);
  if (data == nullptr || entry == 0 || (data->d_size > 0 && data->d_buf == nullptr)) {
    error = "cannot read the symbol table: " + LibelfReason();
    return false;
  }
  const std::size_t count = data->d_size / entry;
  std::vector<ElfSymbolEntry> entries;
  for (std::size_t i = 0; i < count && i <= static_cast<std::size_t>(INT32_MAX); ++i) {
    GElf_Sym sym;
    if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) {
      error = "cannot read symbol " + std::to_string(i) + ": " + LibelfReason();
      return false;
    }
    const int type = GELF_ST_TYPE(sym.st_info);
    if ((type != STT_FUNC && type != STT_OBJECT) || sym.st_shndx == SHN_UNDEF || sym.st_name == 0)
      continue;
    const bool function = type == STT_FUNC;
    // Bit 0 of an ARM function address selects the Thumb instruction set.
    const std::uint64_t value =
        facts.arm && function ? sym.st_value & ~std::uint64_t{1} : sym.st_value;
    entries.push_back({value, sym.st_size, sym.st_name, function});
  }
  return MapElfSymbols(elf, table_header.sh_link, entries, segments, facts, symbols, error);
}

bool ParseElf(std::span<const std::uint8_t> file, ElfImage& image, std::string& error) {
  if (!HasElfMagic(file)) {
    error = "not an ELF file: it does not start with the ELF magic number";
    return false;
  }
  const unsigned char file_class = file.size() > EI_CLASS ? file[EI_CLASS] : ELFCLASSNONE;
  if (file_class != ELFCLASS32 && file_class != ELFCLASS64) {
    error = file.size() <= EI_CLASS
                ? "truncated ELF header"
                : "unknown ELF class " + std::to_string(file_class) + " (neither 32 nor 64 bits)";
    return false;
  }
  const std::size_t header_size =
      file_class == ELFCLASS32 ? sizeof(Elf32_Ehdr) : sizeof(Elf64_Ehdr);
  if (file.size() < header_size) {
    error = "truncated ELF header: the file has " + std::to_string(file.size()) +
            " bytes, the header needs " + std::to_string(header_size);
    return false;
  }
  if (elf_version(EV_CURRENT) == EV_NONE) {
    error = "libelf cannot be set up: " + LibelfReason();
    return false;
  }
  elf_errno();  // forget an earlier failure
  // libelf gets a copy: it may convert data in place, and the caller's
  // bytes stay as they are.
  std::vector<char> copy(file.begin(), file.end());
  ElfHandle elf(elf_memory(copy.data(), copy.size()));
  GElf_Ehdr header;
  if (elf == nullptr || elf_kind(elf.get()) != ELF_K_ELF ||
      gelf_getehdr(elf.get(), &header) == nullptr) {
    error = "cannot read the ELF file: " + LibelfReason();
    return false;
  }
  if (header.e_type == ET_REL) {
    error = kElfNoLoadableSegment;
    return false;
  }
  const ElfFacts facts{file.size(),
                       file_class == ELFCLASS32 ? std::uint64_t{0xFFFFFFFF} : kElfAddressMax,
                       header.e_machine == EM_ARM};
  ElfImage read;
  if (!CheckElfSections(elf.get(), header, facts, error)) return false;
  if (!ReadElfSegments(elf.get(), header, facts, read.segments, error)) return false;
  if (read.segments.empty()) {
    error = kElfNoLoadableSegment;
    return false;
  }
  if (!ReadElfSymbols(elf.get(), read.segments, facts, read.symbols, error)) return false;
  std::sort(read.symbols.begin(), read.symbols.end(), [](const ElfSymbol& a, const ElfSymbol& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  });
  image = std::move(read);
  return true;
}

}  // namespace

bool HasElfMagic(std::span<const std::uint8_t> head) {
  return head.size() >= SELFMAG && std::memcmp(head.data(), ELFMAG, SELFMAG) == 0;
}

bool ReadElfImage(std::span<const std::uint8_t> file, ElfImage& image, std::string& error) {
  image = ElfImage{};
  error.clear();
  try {
    return ParseElf(file, image, error);
  } catch (const std::bad_alloc&) {
    image = ElfImage{};
    error = "not enough memory to read the ELF file";
    return false;
  }
}

std::vector<ElfSegment> CoveredRuns(std::span<const ElfSegment> segments, bool by_run_address) {
  const auto start = [&](std::size_t i) {
    return by_run_address ? segments[i].run_address : segments[i].address;
  };
  // Inclusive: a segment may end at the last address there is.
  const auto last = [&](std::size_t i) { return start(i) + (segments[i].size - 1); };
  std::vector<std::size_t> order;
  std::vector<std::uint64_t> cuts;  // every address where the covering segment may change
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].size == 0) continue;
    order.push_back(i);
    cuts.push_back(start(i));
    if (last(i) != kElfAddressMax) cuts.push_back(last(i) + 1);
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return start(a) < start(b); });
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // Sweep up through the cuts; of the segments begun, the one latest in the
  // file wins. Ended ones leave the queue when they come to its top, which
  // is soon enough since the sweep only goes up.
  std::priority_queue<std::size_t> begun;
  std::vector<ElfSegment> runs;
  std::size_t next = 0;
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::uint64_t at = cuts[k];
    while (next < order.size() && start(order[next]) <= at) begun.push(order[next++]);
    while (!begun.empty() && last(begun.top()) < at) begun.pop();
    if (begun.empty()) continue;
    const std::size_t w = begun.top();
    const std::uint64_t end = k + 1 < cuts.size() ? cuts[k + 1] - 1 : last(w);
    const std::uint64_t into = at - start(w);
    const ElfSegment& s = segments[w];
    ElfSegment run{s.address + into, s.offset + into, end - at + 1, s.run_address + into};
    if (!runs.empty()) {
      ElfSegment& prev = runs.back();
      const std::uint64_t prev_start = by_run_address ? prev.run_address : prev.address;
      if (prev_start + prev.size == at && prev.offset + prev.size == run.offset &&
          prev.address + prev.size == run.address &&
          prev.run_address + prev.size == run.run_address) {
        prev.size += run.size;
        continue;
      }
    }
    runs.push_back(run);
  }
  return runs;
}

}  // namespace ks
