// ELF symbols at their load addresses, the symbol table's lookups, and the
// runs overlapping segments leave.
#include <gtest/gtest.h>

#include "buffer/symbol_table.hpp"
#include "elf_writer.hpp"
#include "files/elf_image.hpp"

namespace ks::test {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// One ELF variant to build: wide is true for the 64-bit case, big selects big-endian, plus the
// machine and symbol table section type. expected holds the symbols the reader should return.
struct SymbolCase {
  const char* name;
  bool wide, big;
  std::uint16_t machine;
  std::uint32_t table;
  std::vector<ElfSymbol> expected;
};

// Code run at 0x8000 and loaded at 0x100; data run at 0x20000000, loaded
// at 0x200, 8 bytes in the file and a .bss after them.
ElfPlan SymbolFile(const SymbolCase& c) {
  ElfPlan s{.wide = c.wide, .big = c.big, .machine = c.machine, .symbol_table_type = c.table};
  // The second part has 0x20 bytes of memory but only 8 in the file, so its last 0x18 bytes are
  // .bss.
  s.parts = {{.run_address = 0x8000, .load_address = 0x100, .bytes = ByteVec(16, 0x90)},
             {.run_address = 0x20000000,
              .load_address = 0x200,
              .bytes = ByteVec(8, 0x55),
              .memory_size = 0x20}};
  // Symbols map from run to load address: in_data at 0x20000004 lands at 0x200 + 4 = 0x204. in_bss
  // lies past the 8 file bytes, and past_code starts at 0x8010, just after the 16 code bytes.
  s.symbols = {
      {.name = "in_data", .value = 0x20000004, .size = 4, .type = STT_OBJECT, .part = 1},
      {.name = "thumb_fn", .value = 0x8001, .size = 6, .type = STT_FUNC, .part = 0},
      {.name = "odd_obj", .value = 0x8003, .size = 1, .type = STT_OBJECT, .part = 0},
      // None of these is taken:
      {.name = "in_bss", .value = 0x20000010, .size = 4, .type = STT_OBJECT, .part = 1},
      {.name = "past_code", .value = 0x8010, .size = 4, .type = STT_FUNC, .part = 0},
      {.name = "undefined", .value = 0x8000, .type = STT_FUNC, .part = -1},
      {.name = "label", .value = 0x8000, .type = STT_NOTYPE, .part = 0},
      {.name = "section", .value = 0x8000, .type = STT_SECTION, .part = 0},
      {.name = "", .value = 0x8004, .size = 4, .type = STT_OBJECT, .part = 0},
  };
  return s;
}

TEST(ElfSymbols, FunctionsAndObjectsMapToTheirLoadAddresses) {
  // Only thumb_fn differs between machines. On ARM its bit 0 is cleared (0x8001 → 0x100);
  // elsewhere it lands at 0x101. The object odd_obj keeps its odd address 0x103 either way.
  const std::vector<ElfSymbol> arm = {
      {0x100, 6, "thumb_fn", true}, {0x103, 1, "odd_obj", false}, {0x204, 4, "in_data", false}};
  const std::vector<ElfSymbol> other = {
      {0x101, 6, "thumb_fn", true}, {0x103, 1, "odd_obj", false}, {0x204, 4, "in_data", false}};
  const SymbolCase cases[] = {
      {"ARM: the Thumb bit of functions is cleared", false, false, EM_ARM, SHT_SYMTAB, arm},
      {"ARM big-endian", false, true, EM_ARM, SHT_SYMTAB, arm},
      {"dynamic symbols when there is no .symtab", false, false, EM_ARM, SHT_DYNSYM, arm},
      {"another machine keeps bit 0", false, false, EM_386, SHT_SYMTAB, other},
      {"64-bit big-endian", true, true, EM_PPC64, SHT_SYMTAB, other},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec file = WriteElf(SymbolFile(c));
    ElfImage image;
    std::string error;
    ASSERT_TRUE(ReadElfImage(file, image, error)) << error;
    EXPECT_EQ(image.symbols, c.expected);
    // A segment's size is its file size (8), not its memory size of 0x20.
    ASSERT_EQ(image.segments.size(), 2u);
    EXPECT_EQ(image.segments[1].address, 0x200u);
    EXPECT_EQ(image.segments[1].run_address, 0x20000000u);
    EXPECT_EQ(image.segments[1].size, 8u);
  }
}

TEST(ElfSymbols, SymbolTableFindsTheSymbolOfAnAddress) {
  // The entries are given out of order, with two at 0x100, a zero-size label and a repeated name.
  const SymbolTable table({{0x240, 4, "inner", false},
                           {0x200, 0x100, "big", true},
                           {0x100, 0, "b", false},
                           {0x100, 0x10, "a", true},
                           {0x250, 0, "label", false},
                           {0x500, 2, "dup", false},
                           {0x400, 2, "dup", false}});
  // Every entry is kept, including the zero-size ones and the duplicate name.
  ASSERT_EQ(table.size(), 7u);
  for (std::size_t i = 1; i < table.size(); ++i)
    EXPECT_LE(table.symbols()[i - 1].address, table.symbols()[i].address);
  const struct {
    std::uint64_t address;
    const char* name;  // nullptr: none
  } at[] = {
      {0xFF, nullptr},  {0x100, "a"},   {0x10F, "a"},    // "a" holds them
      {0x110, "a"},                                      // nearest below; of two, by name
      {0x242, "inner"}, {0x248, "big"}, {0x250, "big"},  // the innermost that holds it
      {0x300, "label"},                                  // big ended at 0x2FF
      {0x401, "dup"},   {~0ull, "dup"},
  };
  // 0x110 is just past "a" (0x100 + 0x10); "a" and "b" share an address, and "a" wins by name. At
  // 0x250 the sized "big" (0x200..0x2FF) wins over the zero-size label. At 0x300, past "big", the
  // label is the nearest entry below.
  for (const auto& a : at) {
    SCOPED_TRACE(a.address);
    const ElfSymbol* s = table.At(a.address);
    if (a.name == nullptr) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->name, a.name);
    }
  }
  // Find needs the whole name: "in" finds nothing, not "inner". Of the two "dup" entries it gives
  // 0x400.
  EXPECT_EQ(table.Find("inner"), 0x240u);
  EXPECT_EQ(table.Find("dup"), 0x400u);  // the lowest of two with the name
  EXPECT_EQ(table.Find("a"), 0x100u);
  EXPECT_EQ(table.Find("in"), std::nullopt);
  EXPECT_EQ(table.Find(""), std::nullopt);
  // An empty table answers neither lookup.
  EXPECT_EQ(SymbolTable().At(0), nullptr);
  EXPECT_EQ(SymbolTable().Find("a"), std::nullopt);
}

// The brace-initialised segments list the load address first and the run address last. When bytes
// are cut from a segment's front, its start, second value and run address all move by the same
// amount.
TEST(ElfSymbols, OverlappingSegmentsLeaveRunsOfTheLatestOne) {
  constexpr std::uint64_t kTop = ~std::uint64_t{0};
  const struct {
    const char* name;
    std::vector<ElfSegment> segments;
    bool by_run;
    std::vector<ElfSegment> runs;
  } cases[] = {
      {"apart, in address order",
       {{0x200, 0, 4, 0x200}, {0x100, 8, 4, 0x100}},
       false,
       {{0x100, 8, 4, 0x100}, {0x200, 0, 4, 0x200}}},
      {"the later one wins the overlap",
       {{0x10, 0, 8, 0x10}, {0x14, 100, 8, 0x14}},
       false,
       {{0x10, 0, 4, 0x10}, {0x14, 100, 8, 0x14}}},
      {"a later one inside",
       {{0x10, 0, 16, 0x10}, {0x14, 100, 4, 0x14}},
       false,
       {{0x10, 0, 4, 0x10}, {0x14, 100, 4, 0x14}, {0x18, 8, 8, 0x18}}},
      {"an earlier one inside",
       {{0x14, 100, 4, 0x14}, {0x10, 0, 16, 0x10}},
       false,
       {{0x10, 0, 16, 0x10}}},
      {"adjacent segments stay two runs",
       {{0x10, 0, 16, 0x10}, {0x20, 50, 4, 0x20}},
       false,
       {{0x10, 0, 16, 0x10}, {0x20, 50, 4, 0x20}}},
      {"by run address",
       {{0x100, 0, 16, 0x8000}, {0x110, 16, 16, 0x7FF8}},
       true,
       {{0x110, 16, 16, 0x7FF8}, {0x108, 8, 8, 0x8008}}},
      {"up to the last address",
       {{kTop - 15, 0, 16, kTop - 15}, {kTop - 7, 50, 8, kTop - 7}},
       false,
       {{kTop - 15, 0, 8, kTop - 15}, {kTop - 7, 50, 8, kTop - 7}}},
      {"empty segments cover nothing", {{0x10, 0, 0, 0x10}}, false, {}},
  };
  // In "a later one inside", {0x10,0,16} loses 0x14..0x17, leaving a head of 4 bytes and a tail
  // moved by 8 to {0x18,8,8,0x18}. By run address, the later segment takes run 0x8000..0x8007, so
  // the first keeps load 0x108 with 8 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoveredRuns(c.segments, c.by_run), c.runs);
  }
  // Many segments over the same bytes leave one run: the loader writes them once.
  const std::vector<ElfSegment> same(100000, ElfSegment{0x1000, 0, 0x10000, 0x1000});
  // 100000 identical segments collapse into a single run, so those bytes are written only once.
  EXPECT_EQ(CoveredRuns(same, false), (std::vector<ElfSegment>{{0x1000, 0, 0x10000, 0x1000}}));
}

}  // namespace
}  // namespace ks::test
