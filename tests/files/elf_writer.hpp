/*
 * An ElfPlan describes a file, and ElfFileWriter turns it into bytes in one pass: it reserves
 * zeros for the ELF header and the program headers, appends each part's bytes, then the symbol and
 * string tables, then the section names and the section header table. Only after that does it fill
 * in the ELF header and the program headers, because they need offsets and counts gathered along
 * the way. ElfBytes does every multi-byte write in the plan's byte order. ElfLayout reports where
 * the tables landed, and PatchElf uses it to change fields of a finished file.
 */
#pragma once

// Writes small ELF files byte by byte, in either class and byte order, for
// tests that need a file no toolchain here makes (another byte order, a
// damaged header): program headers, one section per segment (so that objcopy
// can read the file too), and optionally a symbol table.

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ks::test {

// Each part becomes one program header; its bytes sit in a PROGBITS section, and any memory beyond
// them in a NOBITS section right after them.
struct ElfPart {
  std::uint64_t run_address = 0;   // p_vaddr, and the address of its section
  std::uint64_t load_address = 0;  // p_paddr
  std::vector<std::uint8_t> bytes = {};
  std::uint64_t memory_size = 0;  // p_memsz; 0: the bytes only
  // Other types still get their sections and program header.
  std::uint32_t type = PT_LOAD;
};

// value is written as given, a run address; st_shndx is the index of the part's first section,
// which is the NOBITS one when the part has no bytes.
struct ElfSymbolPlan {
  std::string name = {};
  std::uint64_t value = 0;
  std::uint64_t size = 0;
  std::uint8_t type = STT_OBJECT;
  int part = 0;  // the part whose section holds it; -1: undefined (SHN_UNDEF)
};

struct ElfPlan {
  bool wide = false;  // ELFCLASS64
  bool big = false;   // ELFDATA2MSB
  std::uint16_t type = ET_EXEC;
  std::uint16_t machine = EM_NONE;
  std::vector<ElfPart> parts = {};
  std::vector<ElfSymbolPlan> symbols = {};
  std::uint32_t symbol_table_type = SHT_SYMTAB;  // or SHT_DYNSYM
  bool sections = true;                          // no section headers at all when false
};

// Where the tables of a written file lie, for patching.
struct ElfLayout {
  // Both section header fields are 0 for a file written without section headers.
  std::size_t program_headers = 0, program_header_size = 0;
  std::size_t section_headers = 0, section_header_size = 0;
};

// Stores and reads unsigned integers of 1 to 8 bytes in a fixed byte order: Put(0, 0x1234, 2)
// writes 12 34 big-endian and 34 12 little-endian.
class ElfBytes {
 public:
  explicit ElfBytes(bool big) : big_(big) {}
  std::vector<std::uint8_t> data;

  void Put(std::size_t at, std::uint64_t value, int width) {
    // Writing past the end first grows the vector with zero bytes, so Put also appends.
    if (data.size() < at + static_cast<std::size_t>(width)) data.resize(at + width);
    for (int i = 0; i < width; ++i) {
      // Big-endian puts the most significant byte first, so byte i takes the bits from 8 * (width
      // - 1 - i).
      const int shift = 8 * (big_ ? width - 1 - i : i);
      data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
  }
  std::uint64_t Get(std::size_t at, int width) const {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (big_ ? width - 1 - i : i);
      // at() throws std::out_of_range if the field reaches past the data.
      v |= std::uint64_t{data.at(at + static_cast<std::size_t>(i))} << shift;
    }
    return v;
  }
  void Append(std::uint64_t value, int width) { Put(data.size(), value, width); }
  // Pads with zero bytes up to the next multiple of n.
  void Align(std::size_t n) {
    while (data.size() % n != 0) data.push_back(0);
  }

 private:
  bool big_;
};

// Fields of the ELF header and of a program header, as offsets.
inline std::size_t ElfPhnumOffset(bool wide) {
  return wide ? 56 : 44;
}
// The order matches the offset tables below, so the enum value indexes them.
enum class PhField { kOffset, kVaddr, kPaddr, kFilesz, kMemsz };
inline std::size_t PhFieldOffset(bool wide, PhField f) {
  // ELF64 puts p_flags right after p_type, so its fields start 4 bytes later and are 8 wide:
  // p_offset at 8 instead of 4, p_memsz at 40 instead of 20.
  static constexpr std::size_t k32[] = {4, 8, 12, 16, 20}, k64[] = {8, 16, 24, 32, 40};
  return (wide ? k64 : k32)[static_cast<int>(f)];
}

// Lays out one file: headers, segment bytes, symbols, section headers.
class ElfFileWriter {
 public:
  // The plan is held by reference and must outlive the writer; the three sizes are the ELF header,
  // program header and section header sizes of the class.
  explicit ElfFileWriter(const ElfPlan& plan)
      : plan_(plan),
        w_(plan.wide),
        aw_(plan.wide ? 8 : 4),
        out_(plan.big),
        ehsize_(plan.wide ? 64 : 52),
        phsize_(plan.wide ? 56 : 32),
        shsize_(plan.wide ? 64 : 40) {}

  // The steps run in this order because the ELF header needs shoff, the section count and
  // shstrndx, and the program headers need each part's file offset, all known only once the body
  // is laid out.
  std::vector<std::uint8_t> Write(ElfLayout* layout) {
    // Zeros reserve the ELF header and the program headers until they are written last.
    out_.data.assign(ehsize_ + phsize_ * plan_.parts.size(), 0);
    PartSections();
    // Without section headers the file ends with the segments' bytes.
    if (plan_.sections && !plan_.symbols.empty()) Symbols();
    const std::size_t shoff = plan_.sections ? SectionHeaders() : 0;
    Header(shoff);
    ProgramHeaders();
    // Without sections the layout reports 0 for both section header fields.
    if (layout != nullptr) *layout = {ehsize_, phsize_, shoff, plan_.sections ? shsize_ : 0};
    // The bytes are moved out, so each writer yields one file.
    return std::move(out_.data);
  }

 private:
  // There is no sh_addralign field: every header is written with 1.
  struct Sh {
    std::size_t name;
    std::uint32_t type;
    std::uint64_t flags, addr, offset, size;
    std::uint32_t link, info;
    std::uint64_t entsize;
  };

  // Appends n and its NUL to the section name table and returns its offset; the table starts with
  // one NUL, so the first name lands at 1.
  std::size_t Name(const std::string& n) {
    const std::size_t at = shstr_.size();
    shstr_ += n + '\0';
    return at;
  }

  // Segment bytes, each in a section of its own (and a NOBITS one for .bss).
  void PartSections() {
    for (std::size_t i = 0; i < plan_.parts.size(); ++i) {
      const ElfPart& p = plan_.parts[i];
      // Each part starts 4-aligned, matching the p_align of 4 in its program header.
      out_.Align(4);
      offsets_.push_back(out_.data.size());
      out_.data.insert(out_.data.end(), p.bytes.begin(), p.bytes.end());
      // Records the index the part's first section will get, for symbols to point at.
      part_section_.push_back(sh_.size());
      const std::uint64_t flags = SHF_ALLOC | SHF_WRITE | SHF_EXECINSTR;
      if (!p.bytes.empty())
        sh_.push_back({Name("p" + std::to_string(i)), SHT_PROGBITS, flags, p.run_address,
                       offsets_[i], p.bytes.size(), 0, 0, 0});
      // The NOBITS section continues at the run address and file offset where the bytes end: 8
      // bytes in 0x20 of memory at 0x8000 give 0x18 bytes at 0x8008.
      if (p.memory_size > p.bytes.size())
        sh_.push_back({Name("b" + std::to_string(i)), SHT_NOBITS, flags,
                       p.run_address + p.bytes.size(), offsets_[i] + p.bytes.size(),
                       p.memory_size - p.bytes.size(), 0, 0, 0});
    }
  }

  void Symbols() {
    // The string table starts with a NUL so that offset 0 is the empty name.
    std::string strtab(1, '\0');
    out_.Align(8);
    const std::size_t symtab_at = out_.data.size();
    // Symbol 0 stays all zeros.
    out_.data.resize(out_.data.size() + (w_ ? 24 : 16));  // symbol 0
    for (const ElfSymbolPlan& s : plan_.symbols) {
      const std::size_t name_at = strtab.size();
      strtab += s.name + '\0';
      const std::uint64_t shndx =
          s.part < 0 ? SHN_UNDEF : part_section_[static_cast<std::size_t>(s.part)];
      const auto info = static_cast<std::uint8_t>((STB_GLOBAL << 4) | s.type);
      out_.Append(name_at, 4);
      // ELF32 puts st_value and st_size before st_info; ELF64 puts them after st_shndx.
      if (!w_) {
        out_.Append(s.value, 4);
        out_.Append(s.size, 4);
      }
      out_.Append(info, 1);
      out_.Append(0, 1);
      out_.Append(shndx, 2);
      if (w_) {
        out_.Append(s.value, 8);
        out_.Append(s.size, 8);
      }
    }
    const std::size_t strtab_at = out_.data.size();
    out_.data.insert(out_.data.end(), strtab.begin(), strtab.end());
    // The string table's section follows the symbol table's, so its index is one more; sh_info 1
    // marks symbol 1 as the first non-local one, after the null symbol.
    const auto strtab_index = static_cast<std::uint32_t>(sh_.size() + 1);
    sh_.push_back({Name("symbols"), plan_.symbol_table_type, 0, 0, symtab_at, strtab_at - symtab_at,
                   strtab_index, 1, w_ ? 24u : 16u});
    sh_.push_back({Name("names"), SHT_STRTAB, 0, 0, strtab_at, strtab.size(), 0, 0, 0});
  }

  // The section names and the section header table; returns its offset.
  std::size_t SectionHeaders() {
    // The name table's own section is added before its bytes are copied, so that Name has already
    // put "shstrtab" among them.
    shstrndx_ = sh_.size();
    sh_.push_back({Name("shstrtab"), SHT_STRTAB, 0, 0, out_.data.size(), 0, 0, 0, 0});
    out_.data.insert(out_.data.end(), shstr_.begin(), shstr_.end());
    // The size is set after copying, once the table holds every name.
    sh_.back().size = shstr_.size();
    out_.Align(8);
    const std::size_t shoff = out_.data.size();
    for (const Sh& s : sh_) {
      // Ten fields per header with sh_addralign fixed at 1; the widths are 4 for the 32-bit fields
      // and the address width for the rest.
      const std::uint64_t fields[] = {s.name, s.type, s.flags, s.addr, s.offset,
                                      s.size, s.link, s.info,  1,      s.entsize};
      const int widths[] = {4, 4, aw_, aw_, aw_, aw_, 4, 4, aw_, aw_};
      for (int i = 0; i < 10; ++i) out_.Append(fields[i], widths[i]);
    }
    return shoff;
  }

  // Writes at the cursor at_ and moves it past the field.
  void Field(std::uint64_t v, int width) {
    out_.Put(at_, v, width);
    at_ += static_cast<std::size_t>(width);
  }

  void Header(std::size_t shoff) {
    // Only the first seven e_ident bytes are set; the rest of the 16 stay zero from the reserved
    // area.
    const std::uint8_t ident[] = {ELFMAG0,
                                  ELFMAG1,
                                  ELFMAG2,
                                  ELFMAG3,
                                  static_cast<std::uint8_t>(w_ ? ELFCLASS64 : ELFCLASS32),
                                  static_cast<std::uint8_t>(plan_.big ? ELFDATA2MSB : ELFDATA2LSB),
                                  EV_CURRENT};
    for (std::size_t i = 0; i < sizeof ident; ++i) out_.data[i] = ident[i];
    const bool sections = plan_.sections;
    // The entry point is the first part's run address; e_phoff is the ELF header size, or 0
    // without parts.
    const std::uint64_t header[] = {plan_.type,
                                    plan_.machine,
                                    EV_CURRENT,
                                    plan_.parts.empty() ? 0 : plan_.parts[0].run_address,
                                    plan_.parts.empty() ? 0 : ehsize_,
                                    shoff,
                                    0,
                                    ehsize_,
                                    phsize_,
                                    plan_.parts.size(),
                                    sections ? shsize_ : 0,
                                    sections ? sh_.size() : 0,
                                    sections ? shstrndx_ : 0};
    const int widths[] = {2, 2, 4, aw_, aw_, aw_, 4, 2, 2, 2, 2, 2, 2};
    // The fields after e_ident start at offset 16.
    at_ = 16;
    for (int i = 0; i < 13; ++i) Field(header[i], widths[i]);
  }

  void ProgramHeaders() {
    for (std::size_t i = 0; i < plan_.parts.size(); ++i) {
      const ElfPart& p = plan_.parts[i];
      // Each program header overwrites its slot in the reserved area.
      at_ = ehsize_ + i * phsize_;
      // A memory_size smaller than the bytes is written as given.
      const std::uint64_t memsz = p.memory_size > 0 ? p.memory_size : p.bytes.size();
      Field(p.type, 4);
      // ELF64's p_flags follows p_type, ELF32's follows p_memsz.
      if (w_) Field(PF_R | PF_W | PF_X, 4);
      for (const std::uint64_t v : {std::uint64_t{offsets_[i]}, p.run_address, p.load_address,
                                    std::uint64_t{p.bytes.size()}, memsz})
        Field(v, aw_);
      if (!w_) Field(PF_R | PF_W | PF_X, 4);
      // p_align, 4, matching the padding PartSections puts before each part.
      Field(4, aw_);
    }
  }

  const ElfPlan& plan_;
  const bool w_;
  const int aw_;  // address width
  ElfBytes out_;
  const std::size_t ehsize_, phsize_, shsize_;
  std::string shstr_ = std::string(1, '\0');
  // Section 0 is the null section, so the parts' sections start at 1.
  std::vector<Sh> sh_{{0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0}};
  std::vector<std::size_t> offsets_, part_section_;
  std::size_t shstrndx_ = 0;
  std::size_t at_ = 0;
};

// Writes the whole file in one call, filling layout when one is given.
inline std::vector<std::uint8_t> WriteElf(const ElfPlan& plan, ElfLayout* layout = nullptr) {
  return ElfFileWriter(plan).Write(layout);
}

// Overwrites a field of a written file in its byte order.
inline void PatchElf(std::vector<std::uint8_t>& image, std::size_t at, std::uint64_t value,
                     int width, bool big) {
  // The image moves into an ElfBytes and back, so the field is written in the requested byte order
  // and the image grows if the field ends past it.
  ElfBytes b(big);
  b.data = std::move(image);
  b.Put(at, value, width);
  image = std::move(b.data);
}

}  // namespace ks::test
