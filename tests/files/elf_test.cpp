// The ELF executable loader: segments at their load addresses, objcopy as the
// oracle; damaged files fail before a byte is written; symbols, the negative
// offset and the largest buffer.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "elf_writer.hpp"
#include "file_fixture.hpp"
#include "files/elf_image.hpp"
#include "support/elf_toolchain.hpp"

namespace ks::test {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// Every buffer byte the load must not touch starts as this value, and the same value is handed to
// ObjcopyImage, so the regions around the image can be compared against runs of it.
constexpr std::uint8_t kFill = 0x5A;
// The exact reason every refused case expects after the prefix "Not a valid ELF file: ", whether
// the file is relocatable, has no PT_LOAD segment or holds only .bss.
constexpr std::string_view kNoLoadable = "no loadable segment: an object file, not an executable?";
// The buffer size the placement test expects after its last case; a segment starting 4 bytes below
// it keeps only those 4 bytes.
constexpr std::int32_t kLargest = 0xFFFFF0;

// Returns n bytes counting up from first, wrapping past 0xFF through the cast: Counting(1, 16)
// gives 1 through 16, and Counting(4, 12) gives 4 through 15.
ByteVec Counting(std::uint8_t first, std::size_t n) {
  ByteVec v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

// A file of each kind the loader must read, and what objcopy makes of it.
struct ImageCase {
  const char* name;
  bool gcc = false;  // built by the toolchain: the firmware
  // Read only when gcc is set, to ask for the 64-bit build; the hand cases carry their class in
  // plan.
  bool wide = false;
  ElfPlan plan{};  // else written byte by byte
  // The input target handed to ObjcopyImage: empty for the gcc cases, elf32-big or elf64-big for
  // the hand-written ones.
  const char* objcopy_input = "";
  std::uint64_t lowest = 0;  // objcopy's image starts here
  // A function and an object symbol, at their load addresses, and the
  // bytes the object holds there.
  const char* function = "";
  // function_at and object_at are load addresses, which is where Find must report them: the
  // big-endian "value" runs at 0x8001 but is expected at 0x421.
  std::uint64_t function_at = 0;
  const char* object = "";
  std::uint64_t object_at = 0;
  // Compared with the buffer from object_at over their own length.
  ByteVec object_bytes = {};
};

// Written by hand in big-endian order: code at 0x400, data run at 0x8000 but
// loaded at 0x420 with a .bss after it, and a segment of .bss only.
ElfPlan BigEndian(bool wide) {
  ElfPlan s{.wide = wide, .big = true, .machine = static_cast<std::uint16_t>(wide ? 43 : 20)};
  // Part 1 has 5 file bytes in 0x40 of memory, so the writer adds a NOBITS section after them;
  // part 2 has no file bytes at all and is pure .bss, contributing nothing to the image.
  s.parts = {{.run_address = 0x400, .load_address = 0x400, .bytes = Counting(1, 16)},
             {.run_address = 0x8000,
              .load_address = 0x420,
              .bytes = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE},
              .memory_size = 0x40},
             {.run_address = 0x9000, .load_address = 0x500, .memory_size = 0x100}};
  // "value" lies one byte into part 1, which runs at 0x8000 and loads at 0x420, so its load
  // address is 0x420 + 1 = 0x421, where 0xBB through 0xEE land; "entry" at 0x404 with size 12
  // covers 0x404 to 0x40F.
  s.symbols = {{.name = "entry", .value = 0x404, .size = 12, .type = STT_FUNC, .part = 0},
               {.name = "value", .value = 0x8001, .size = 4, .type = STT_OBJECT, .part = 1}};
  return s;
}

// Lets gtest show a failing parameter by its case name instead of its raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) {
  *os << c.name;
}

// Each parameter is one ImageCase, run with FilesTest's directory, buffer, options and load
// helpers.
class ElfImageLoad : public FilesTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ElfImageLoad, SegmentsLandWhereObjcopyPutsThem) {
  const ImageCase& c = GetParam();
  std::string path, skip, failure;
  if (c.gcc) {
    // The third argument asks for a linked executable; the refused-files test passes false to get
    // an object from gcc -c. A non-empty skip skips the case instead of failing it.
    path = BuildFirmware(dir, c.wide, true, skip, failure);
    if (!skip.empty()) GTEST_SKIP() << skip;
  } else {
    path = Write("hand.elf", WriteElf(c.plan));
  }
  ASSERT_FALSE(path.empty()) << failure;
  if (!HaveTool(dir, "objcopy")) GTEST_SKIP() << "objcopy is not installed";
  // objcopy's flat image is the expected content, and it starts at the case's lowest load address.
  const ByteVec expected = ObjcopyImage(dir, path, c.objcopy_input, kFill, failure);
  ASSERT_FALSE(expected.empty()) << failure;

  // Every byte starts as kFill, so a byte the loader writes outside the image shows as a
  // difference.
  buffer.SETBUFFSIZE(0x2000);
  buffer.FILLBUFFER(kFill);
  ASSERT_EQ(Load(path, kFormatElf), kTransferDone) << files.state.error_reason;
  const auto lowest = static_cast<std::int32_t>(c.lowest);
  const auto size = static_cast<std::int32_t>(expected.size());
  EXPECT_EQ(Bytes(lowest, size), expected);
  // Nothing below the image, and neither .bss nor anything else after it.
  EXPECT_EQ(Bytes(0, lowest), ByteVec(c.lowest, kFill));
  // .bss has memory size but no file bytes, so the 0x80 bytes past the image must keep kFill
  // rather than be zeroed.
  EXPECT_EQ(Bytes(lowest + size, 0x80), ByteVec(0x80, kFill));
  EXPECT_EQ(files.loaded.size, -1);
  EXPECT_EQ(files.loaded.lowest, lowest);
  // highest is inclusive: the hand-written image runs from 0x400 to part 1's last byte at 0x424,
  // 0x25 bytes.
  EXPECT_EQ(files.loaded.highest, lowest + size - 1);
  EXPECT_FALSE(files.state.incomplete);
  EXPECT_TRUE(files.state.error_reason.empty());
  EXPECT_TRUE(StatusShown("Loading data from disk to buffer - done"));
  // A complete load shows no dialog, and every progress window opened was closed again.
  EXPECT_TRUE(dialogs.informs.empty());
  EXPECT_EQ(progress.opened, progress.closed);

  ASSERT_NE(files.state.symbols, nullptr);
  const SymbolTable& symbols = *files.state.symbols;
  // Find gives an optional load address, not the run address the symbol table holds.
  EXPECT_EQ(symbols.Find(c.function), c.function_at);
  ASSERT_EQ(symbols.Find(c.object), c.object_at);
  EXPECT_EQ(Bytes(static_cast<std::int32_t>(c.object_at),
                  static_cast<std::int32_t>(c.object_bytes.size())),
            c.object_bytes);
  // At finds the symbol covering an address, not only one starting there: function_at + 1 lies
  // inside the function's bytes.
  const ElfSymbol* function = symbols.At(c.function_at + 1);
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->name, c.function);
  EXPECT_TRUE(function->function);
  if (c.gcc) {
    EXPECT_EQ(symbols.Find("scratch"), std::nullopt);  // .bss has no bytes to point at
    // banner's bytes are read at the load address Find reports for it.
    EXPECT_EQ(Bytes(static_cast<std::int32_t>(*symbols.Find("banner")), 7),
              (ByteVec{'k', 'e', 's', 't', 'r', 'o', 0}));
  }
}

const ByteVec kCounter{0x44, 0x33, 0x22, 0x11};  // little-endian 0x11223344

// Two toolchain builds, 32- and 64-bit, and two hand-written big-endian files; the last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Files, ElfImageLoad,
                         ::testing::Values(ImageCase{.name = "gcc_i386",
                                                     .gcc = true,
                                                     .lowest = kFirmwareText,
                                                     .function = "step",
                                                     .function_at = kFirmwareText,
                                                     .object = "counter",
                                                     .object_at = kFirmwareDataLoad,
                                                     .object_bytes = kCounter},
                                           ImageCase{.name = "gcc_x86_64",
                                                     .gcc = true,
                                                     .wide = true,
                                                     .lowest = kFirmwareText,
                                                     .function = "step",
                                                     .function_at = kFirmwareText,
                                                     .object = "counter",
                                                     .object_at = kFirmwareDataLoad,
                                                     .object_bytes = kCounter},
                                           ImageCase{.name = "hand_elf32_big_endian",
                                                     .plan = BigEndian(false),
                                                     .objcopy_input = "elf32-big",
                                                     .lowest = 0x400,
                                                     .function = "entry",
                                                     .function_at = 0x404,
                                                     .object = "value",
                                                     .object_at = 0x421,
                                                     .object_bytes = {0xBB, 0xCC, 0xDD, 0xEE}},
                                           ImageCase{.name = "hand_elf64_big_endian",
                                                     .wide = true,
                                                     .plan = BigEndian(true),
                                                     .objcopy_input = "elf64-big",
                                                     .lowest = 0x400,
                                                     .function = "entry",
                                                     .function_at = 0x404,
                                                     .object = "value",
                                                     .object_at = 0x421,
                                                     .object_bytes = {0xBB, 0xCC, 0xDD, 0xEE}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- damaged files -----------------------------------------------------------

// Two segments, the second with a .bss, and two symbols.
ElfPlan SmallExecutable(bool wide) {
  // Part 1 runs at 0x8000, loads at 0x200 and has 8 file bytes in 0x20 of memory, which gives the
  // sections null, p0, p1, b1, symbols, names and shstrtab: the 7 entries one damage reason
  // quotes.
  ElfPlan s{.wide = wide};
  s.parts = {{.run_address = 0x100, .load_address = 0x100, .bytes = Counting(0x10, 16)},
             {.run_address = 0x8000,
              .load_address = 0x200,
              .bytes = Counting(0x80, 8),
              .memory_size = 0x20}};
  s.symbols = {{.name = "main", .value = 0x100, .size = 16, .type = STT_FUNC, .part = 0},
               {.name = "table", .value = 0x8000, .size = 8, .type = STT_OBJECT, .part = 1}};
  return s;
}

// One damage: the class and whether section headers are written choose the file, apply edits its
// bytes using the layout, and reason must appear in the error.
struct Damage {
  const char* name;
  bool wide;
  bool sections;
  // apply gets the class again so it can pick the 32- or 64-bit field offsets and widths.
  std::function<void(ByteVec&, const ElfLayout&, bool wide)> apply;
  std::string_view reason;  // a part of the error reason
};

// The field lies at the table offset plus index times the entry size plus the field's offset, and
// is written 8 bytes wide in ELF64 and 4 in ELF32, little-endian like SmallExecutable: ELF32,
// index 1, kPaddr gives 52 + 32 + 12 = 96.
void PatchPh(ByteVec& f, const ElfLayout& l, bool wide, int index, PhField field, std::uint64_t v) {
  PatchElf(f,
           l.program_headers + l.program_header_size * static_cast<std::size_t>(index) +
               PhFieldOffset(wide, field),
           v, wide ? 8 : 4, false);
}

// Section 4 of SmallExecutable is its symbol table (after the null section,
// p0, p1 and the .bss b1).
constexpr std::size_t kSymtabSection = 4;
// Offset of one field of a section header, given that field's offset in each class: sh_offset is
// 16 or 24, sh_info 28 or 44.
std::size_t ShField(const ElfLayout& l, bool wide, std::size_t section, std::size_t field32,
                    std::size_t field64) {
  return l.section_headers + l.section_header_size * section + (wide ? field64 : field32);
}

// Each case writes SmallExecutable, damages it, fills the buffer with random bytes and checks that
// the failed load left the buffer's size, its bytes and the symbols as they were.
TEST_F(FilesTest, DamagedElfFilesFailBeforeAByteIsWritten) {
  // ph builds an apply that sets one field of one program header to a fixed value.
  const auto ph = [](int index, PhField field, std::uint64_t v) {
    return [=](ByteVec& f, const ElfLayout& l, bool wide) { PatchPh(f, l, wide, index, field, v); };
  };
  // The 64-bit program header cut keeps 64 + 60 bytes of the 64 + 2 * 56 the table needs; with
  // section headers off the file ends in part 1's bytes, so dropping 3 cuts them, and with them on
  // it ends in 7 headers of 40 bytes; offset 42 is e_phentsize in ELF32; 0xFFFFFFF8 plus part 0's
  // 16 bytes wraps the load address, and 0xFFFFFFFC plus part 1's memory wraps the run address.
  const Damage cases[] = {
      {"no ELF magic", false, true, [](ByteVec& f, auto&, bool) { f[0] = 'M'; }, "not an ELF file"},
      {"empty file", false, true, [](ByteVec& f, auto&, bool) { f.clear(); }, "not an ELF file"},
      {"cut inside the ELF header", false, true, [](ByteVec& f, auto&, bool) { f.resize(40); },
       "truncated ELF header"},
      {"cut inside the program headers", true, false,
       [](ByteVec& f, const ElfLayout& l, bool) { f.resize(l.program_headers + 60); },
       "program header table"},
      {"cut inside the segment bytes", false, false,
       [](ByteVec& f, auto&, bool) { f.resize(f.size() - 3); }, "past the end of the file"},
      {"cut inside the section headers", false, true,
       [](ByteVec& f, auto&, bool) { f.resize(f.size() - 20); },
       "the section header table (7 entries"},
      {"unknown class", false, true, [](ByteVec& f, auto&, bool) { f[EI_CLASS] = 3; },
       "unknown ELF class 3"},
      {"segment offset past the end", false, true, ph(1, PhField::kOffset, 0x7FFFFFF0),
       "past the end of the file"},
      {"4 GiB of file bytes", true, true,
       [](ByteVec& f, const ElfLayout& l, bool wide) {
         // memsz is raised with filesz so the file bytes never exceed memory and the size itself
         // is what is reported; only ELF64 fields hold 2^32.
         PatchPh(f, l, wide, 0, PhField::kFilesz, 0x100000000);
         PatchPh(f, l, wide, 0, PhField::kMemsz, 0x100000000);
       },
       "0x100000000 bytes at file offset"},
      {"4 GiB less one of file bytes", false, true,
       [](ByteVec& f, const ElfLayout& l, bool wide) {
         // The largest value a 32-bit field holds: it fits, but reaches past the end of the file.
         PatchPh(f, l, wide, 0, PhField::kFilesz, 0xFFFFFFFF);
         PatchPh(f, l, wide, 0, PhField::kMemsz, 0xFFFFFFFF);
       },
       "past the end of the file"},
      {"more file bytes than memory", false, true, ph(1, PhField::kMemsz, 4),
       "more bytes in the file (0x8) than in memory (0x4)"},
      {"huge program header count", false, true,
       [](ByteVec& f, auto&, bool wide) { PatchElf(f, ElfPhnumOffset(wide), 0xFFF0, 2, false); },
       "program header table (65520 entries"},
      {"extended program header count", true, true,
       [](ByteVec& f, const ElfLayout& l, bool wide) {
         // PN_XNUM in e_phnum means the count is read from section 0 instead, here 0x7FFFFFFF,
         // which the reason gives in decimal as 2147483647.
         PatchElf(f, ElfPhnumOffset(wide), PN_XNUM, 2, false);
         PatchElf(f, ShField(l, wide, 0, 28, 44), 0x7FFFFFFF, 4, false);  // sh_info of section 0
       },
       "program header table (2147483647 entries"},
      {"program header entry size", false, true,
       [](ByteVec& f, auto&, bool) { PatchElf(f, 42, 31, 2, false); }, "entries of 31 bytes"},
      {"load address wraps (32 bits)", false, true, ph(0, PhField::kPaddr, 0xFFFFFFF8),
       "load address 0xFFFFFFF8 plus 0x10 bytes runs past the end of the address space"},
      {"load address wraps (64 bits)", true, true, ph(0, PhField::kPaddr, 0xFFFFFFFFFFFFFFF8),
       "load address 0xFFFFFFFFFFFFFFF8 plus 0x10 bytes"},
      {"run address wraps", false, true, ph(1, PhField::kVaddr, 0xFFFFFFFC),
       "run address 0xFFFFFFFC"},
      {"symbol table past the end", false, true,
       [](ByteVec& f, const ElfLayout& l, bool wide) {
         // Moves the symbol table's sh_offset far past the end of the file.
         PatchElf(f, ShField(l, wide, kSymtabSection, 16, 24), 0x7FFFFF00, 4, false);
       },
       "cannot read the symbol table"},
      {"symbol name outside its string table", false, true,
       [](ByteVec& f, const ElfLayout& l, bool wide) {
         // Reads the symbol table's file offset as a little-endian 32-bit value; symbol 1 starts
         // 16 bytes in, after the null symbol, and its first field is st_name.
         ElfBytes b(false);
         b.data = f;
         const std::size_t table = b.Get(ShField(l, wide, kSymtabSection, 16, 24), 4);
         PatchElf(f, table + 16, 0x7FFFFFFF, 4, false);  // st_name of symbol 1
       },
       "a symbol's name lies outside its string table"},
  };
  // A fixed seed gives the same random buffer contents on every run.
  std::mt19937 gen(11);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    ElfPlan plan = SmallExecutable(c.wide);
    // With sections off the file ends in the segment bytes, which the cuts that need it rely on.
    plan.sections = c.sections;
    ElfLayout layout;
    // layout records where the tables went, for apply to patch.
    ByteVec file = WriteElf(plan, &layout);
    c.apply(file, layout, c.wide);
    // A load that erased before it knew the file was bad would show.
    options.EraseBeforeLoad = true;
    options.EraseValue = 0;
    buffer.SETBUFFSIZE(0x1000);
    // Random bytes, not one fill value, so neither an erase to 0 nor any other write can leave
    // them unchanged unnoticed.
    ByteVec before(static_cast<std::size_t>(buffer.CBSIZE));
    for (auto& b : before) b = static_cast<std::uint8_t>(gen());
    Fill(0, before);
    const std::int32_t size = buffer.CBSIZE;
    dialogs.informs.clear();
    EXPECT_EQ(Load(Write("bad.elf", file), kFormatElf), kTransferFailed);
    EXPECT_NE(files.state.error_reason.find(c.reason), std::string::npos)
        << files.state.error_reason;
    // A failed load must not resize the buffer either.
    EXPECT_EQ(buffer.CBSIZE, size);
    EXPECT_EQ(Bytes(0, size), before);
    EXPECT_TRUE(dialogs.informs.empty());
    EXPECT_EQ(progress.opened, progress.closed);
    // No symbol table survives a failed load.
    EXPECT_EQ(files.state.symbols, nullptr);
  }
  // No case raised a halt message.
  EXPECT_TRUE(halt.messages.empty());
}

// Objects and executables without file bytes to load say so in the same words.
TEST_F(FilesTest, ElfFilesWithoutLoadableBytesAreRefused) {
  // Each entry pairs a case name with file bytes; all must fail with the same reason and leave the
  // buffer as filled.
  std::vector<std::pair<std::string, ByteVec>> files_to_load;
  ElfPlan object = SmallExecutable(false);
  // The PT_LOAD segments stay, so only the file type leads to the refusal.
  object.type = ET_REL;
  files_to_load.emplace_back("relocatable type", WriteElf(object));
  ElfPlan notes = SmallExecutable(false);
  // The same segments as PT_NOTE, so none is PT_LOAD.
  for (ElfPart& p : notes.parts) p.type = PT_NOTE;
  files_to_load.emplace_back("no PT_LOAD", WriteElf(notes));
  ElfPlan bss = SmallExecutable(true);
  // The comma expression clears each part's bytes and gives it 0x100 bytes of memory in one
  // statement.
  for (ElfPart& p : bss.parts) p.bytes.clear(), p.memory_size = 0x100;
  bss.symbols.clear();
  files_to_load.emplace_back("PT_LOAD of .bss only", WriteElf(bss));
  std::string skip, failure;
  // false asks for an unlinked object; failure must be empty even when the build is skipped, and
  // an empty path only drops this case.
  const std::string gcc_object = BuildFirmware(dir, true, false, skip, failure);
  EXPECT_TRUE(failure.empty()) << failure;
  if (!gcc_object.empty()) {
    const std::string bytes = ReadBytes(gcc_object);
    files_to_load.emplace_back("gcc -c", ByteVec(bytes.begin(), bytes.end()));
  }
  for (const auto& [name, file] : files_to_load) {
    SCOPED_TRACE(name);
    buffer.FILLBUFFER(kFill);
    EXPECT_EQ(Load(Write("object.elf", file), kFormatElf), kTransferFailed);
    EXPECT_EQ(files.state.error_reason, "Not a valid ELF file: " + std::string(kNoLoadable));
    // The whole buffer, whatever its size, must still hold kFill.
    EXPECT_EQ(Bytes(0, buffer.CBSIZE), ByteVec(static_cast<std::size_t>(buffer.CBSIZE), kFill));
  }
  // The skip is reported only after the other cases have run.
  if (gcc_object.empty()) GTEST_SKIP() << "the gcc -c case: " << skip;
}

// --- placement ----------------------------------------------------------------

struct PlacementCase {
  const char* name;
  std::vector<ElfPart> parts;
  bool wide = false;
  std::int32_t negative_offset = -1;  // -1: off
  int erase = -1;                     // EraseBeforeLoad with this value; -1: off
  std::vector<std::pair<std::int32_t, ByteVec>> expected;  // buffer bytes after the load
  // true expects the not-all status and one kWait dialog instead of the done status.
  bool incomplete = false;
  std::int32_t lowest = 0, highest = 0;  // the loaded range shown, in file addresses
  std::int64_t bytes = 0;                // placed
};

// Run and load address are equal, so placement does not depend on which one the loader uses.
ElfPart LoadPart(std::uint64_t at, ByteVec bytes, std::uint32_t type = PT_LOAD) {
  return {.run_address = at, .load_address = at, .bytes = std::move(bytes), .type = type};
}

TEST_F(FilesTest, ElfSegmentsArePlacedAsTheyOverlapAndAsFarAsTheBufferReaches) {
  // k11 and k22 are 8 bytes each; k4 is 4 distinct bytes.
  const ByteVec k11(8, 0x11), k22(8, 0x22), k4{0xAA, 0xBB, 0xCC, 0xDD};
  const auto fill = [](std::size_t n) { return ByteVec(n, kFill); };
  // bytes counts distinct addresses written, not the span or the sum: 8 + 8 overlapping by 4 gives
  // 12, 4 inside 16 gives 16, and the negative-offset case counts 12 + 4 = 16 over a span of
  // 0x1000.
  const PlacementCase cases[] = {
      {.name = "the later segment wins where they overlap",
       .parts = {LoadPart(0x10, k11), LoadPart(0x14, k22)},
       .expected =
           {{0x0C, fill(4)}, {0x10, {0x11, 0x11, 0x11, 0x11}}, {0x14, k22}, {0x1C, fill(4)}},
       .lowest = 0x10,
       .highest = 0x1B,
       .bytes = 12},
      {.name = "a later segment inside an earlier one",
       .parts = {LoadPart(0x10, ByteVec(16, 0x11)), LoadPart(0x14, ByteVec(4, 0x22))},
       .expected = {{0x10, {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}}, {0x18, k11}},
       .lowest = 0x10,
       .highest = 0x1F,
       .bytes = 16},
      {.name = "only PT_LOAD segments are loaded",
       .parts = {LoadPart(0x40, k22, PT_NOTE), LoadPart(0x10, k4), LoadPart(0x50, k22, PT_DYNAMIC)},
       .expected = {{0x10, k4}, {0x40, fill(0x20)}},
       .lowest = 0x10,
       .highest = 0x13,
       .bytes = 4},
      {.name = "negative offset: bytes below it are left out",
       .parts = {LoadPart(0x1000, Counting(0, 16)), LoadPart(0x2000, k4)},
       .negative_offset = 0x1004,
       .expected = {{0, Counting(4, 12)}, {12, fill(4)}, {0xFFC, k4}},
       .incomplete = true,
       .lowest = 0x1004,
       .highest = 0x2003,
       .bytes = 16},
      {.name = "erase before load fills the gaps",
       .parts = {LoadPart(0x10, k4), LoadPart(0x20, k4)},
       .erase = 0,
       .expected = {{0, ByteVec(16, 0)}, {0x10, k4}, {0x14, ByteVec(12, 0)}, {0x20, k4}},
       .lowest = 0x10,
       .highest = 0x23,
       .bytes = 8},
      {.name = "beyond the largest buffer",
       .parts = {LoadPart(kLargest - 4, k11), LoadPart(0x1000000, k4),
                 LoadPart(0xFFFFFFFF00000000, k4)},
       .wide = true,
       .expected = {{kLargest - 4, {0x11, 0x11, 0x11, 0x11}}},
       .incomplete = true,
       .lowest = kLargest - 4,
       .highest = kLargest - 1,
       .bytes = 4},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No section headers or symbols, only the segments.
    ElfPlan plan{.wide = c.wide, .parts = c.parts, .sections = false};
    buffer.SETBUFFSIZE(0x2000);
    buffer.FILLBUFFER(kFill);
    // The negative offset is subtracted from each file address: with 0x1004, the segment at 0x1000
    // loses its first 4 bytes, marking the load incomplete, its bytes 4 through 15 land at 0, and
    // 0x2000 lands at 0xFFC.
    options.NegativeOffsetOn = c.negative_offset >= 0;
    // std::max keeps -1, the off marker, out of the option value.
    options.NegativeOffset = std::max(0, c.negative_offset);
    // The erase case expects the value 0 before and between the segments, where kFill would stand
    // otherwise.
    options.EraseBeforeLoad = c.erase >= 0;
    options.EraseValue = static_cast<std::uint8_t>(std::max(0, c.erase));
    dialogs.informs.clear();
    progress.messages.clear();
    // Every placement case succeeds; bytes that cannot be placed only mark it incomplete.
    ASSERT_EQ(Load(Write("p.elf", WriteElf(plan)), kFormatElf), kTransferDone)
        << files.state.error_reason;
    for (const auto& [at, bytes] : c.expected)
      EXPECT_EQ(Bytes(at, static_cast<std::int32_t>(bytes.size())), bytes) << "at " << at;
    EXPECT_EQ(files.state.incomplete, c.incomplete);
    if (c.incomplete) {
      EXPECT_TRUE(StatusShown(kNotAll));
      EXPECT_EQ(dialogs.informs, std::vector<std::string>{kWait});  // once, at the end
    } else {
      EXPECT_TRUE(StatusShown("Loading data from disk to buffer - done"));
      EXPECT_TRUE(dialogs.informs.empty());
    }
    EXPECT_EQ(files.loaded.lowest, c.lowest);
    EXPECT_EQ(files.loaded.highest, c.highest);
    EXPECT_EQ(files.state.byte_count, c.bytes);
    EXPECT_EQ(progress.opened, progress.closed);
  }
  // The last case grows the buffer from 0x2000 to kLargest and no further: the 8 bytes at kLargest
  // - 4 keep 4, and the segments at 0x1000000 and 0xFFFFFFFF00000000 are dropped.
  EXPECT_EQ(buffer.CBSIZE, kLargest);
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(FilesTest, CancelledElfLoadKeepsTheSegmentsPlacedBeforeIt) {
  // Two 4-byte segments, each placed at its own progress poll.
  ElfPlan plan{.parts = {LoadPart(0x10, ByteVec(4, 0x11)), LoadPart(0x40, ByteVec(4, 0x22))},
               .sections = false};
  buffer.FILLBUFFER(kFill);
  progress.cancel_at_poll = 2;  // before the second segment
  // A cancelled load keeps what it already wrote, and the second segment is never placed.
  EXPECT_EQ(Load(Write("c.elf", WriteElf(plan)), kFormatElf), kTransferCancelled);
  EXPECT_EQ(Bytes(0x10, 4), ByteVec(4, 0x11));
  EXPECT_EQ(Bytes(0x40, 4), ByteVec(4, kFill));
  EXPECT_TRUE(StatusShown("Access canceled by user"));
  EXPECT_EQ(progress.opened, progress.closed);
}

// What objcopy makes of the same executable for a HEX programmer: Intel HEX
// with a start address record after the data — type 05 for an entry point
// beyond 1 MiB (flash at 0x08000000), type 03 (segment:offset) below it. It
// is recognised, loads whole into the bytes the ELF load gives, and the
// start address is kept for the log.
TEST_F(FilesTest, ObjcopyIntelHexOfAnExecutableLoadsWhole) {
  std::string skip, failure;
  // A linked 32-bit firmware.
  const std::string elf = BuildFirmware(dir, false, true, skip, failure);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_FALSE(elf.empty()) << failure;
  if (!HaveTool(dir, "objcopy")) GTEST_SKIP() << "objcopy is not installed";
  buffer.SETBUFFSIZE(0x2000);
  buffer.FILLBUFFER(kFill);
  // The ELF load comes first; its first 0x2000 bytes are the reference every HEX load must match.
  ASSERT_EQ(Load(elf, kFormatElf), kTransferDone) << files.state.error_reason;
  const ByteVec from_elf = Bytes(0, 0x2000);

  // entry goes to objcopy --set-start, record is the start address line the HEX file must contain,
  // and logged is the form start_address must take.
  const struct {
    const char* entry;
    const char* record;
    const char* logged;
  } cases[] = {
      {"0x08000131", ":0400000508000131BD", "08000131h"},
      {"0x1234", ":0400000300001234B3", "0000:1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string hex = Path("fw.hex");
    std::string log;
    ASSERT_TRUE(RunTool(
        dir, "objcopy -O ihex --set-start " + std::string(c.entry) + " " + elf + " " + hex, &log))
        << log;
    ASSERT_NE(Read(hex).find(c.record), std::string::npos) << Read(hex);
    const Recognition r = files.Recognize(hex);
    ASSERT_TRUE(r.Recognized());
    EXPECT_EQ(r.format, kFormatIntelHex);
    // Refilled each round so bytes from the previous load cannot pass as this one's.
    buffer.FILLBUFFER(kFill);
    dialogs.informs.clear();
    ASSERT_EQ(Load(hex, kFormatIntelHex), kTransferDone) << files.state.error_reason;
    EXPECT_TRUE(dialogs.informs.empty());
    EXPECT_FALSE(files.state.incomplete);
    // A linear start address is kept as 8 hex digits with an h suffix, a segment one as
    // segment:offset.
    EXPECT_EQ(files.state.start_address, c.logged);
    // The start address record writes nothing into the buffer: the bytes equal the ELF load's.
    EXPECT_TRUE(Bytes(0, 0x2000) == from_elf);
  }
}

}  // namespace
}  // namespace ks::test
