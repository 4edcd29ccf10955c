/*
 * Tests `HexGridModel`, the cursor-and-rows model of the hex editor, over a `GridCells` interface
 * that reads and writes elements. Here that interface is a vector that logs every write, so each
 * test can see exactly what typing stores. The tests cover size limits, typing in hex and text
 * columns, navigation keys, go-to, switching between 8- and 16-bit presentation, the wheel, cell
 * and address texts, range marking and the printed page. Also tested are the function-key mapping,
 * which actions are enabled, and `BufferGridCells`, the adapter onto `BufferState`.
 */
#include "buffer/hex_grid_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/buffer_editor_keys.hpp"
#include "buffer/buffer_state.hpp"
#include "support/buffer_rig.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

constexpr auto k8 = TSirkaSlova::_8bitov;
constexpr auto k16 = TSirkaSlova::_16bitov;

// Elements in a vector; every write is recorded.
class VectorCells final : public GridCells {
 public:
  std::vector<std::uint16_t> cells;
  // Writes are logged in order, so a test can check every intermediate value, not just the final
  // cell.
  std::vector<std::pair<std::int32_t, std::uint16_t>> writes;
  std::uint16_t Read(std::int32_t a) override { return cells.at(static_cast<std::size_t>(a)); }
  void Write(std::int32_t a, std::uint16_t v) override {
    cells.at(static_cast<std::size_t>(a)) = v;
    writes.emplace_back(a, v);
  }
};

struct Grid {
  VectorCells cells;
  HexGridModel model{cells};
  // `Prepare` must succeed for every grid built here, and all elements start at `fill`.
  Grid(TSirkaSlova w, std::int32_t n, std::uint16_t fill = 0) {
    cells.cells.assign(static_cast<std::size_t>(n), fill);
    EXPECT_TRUE(model.Prepare(w, n));
  }
};

TEST(HexGridModel, PrepareAcceptsOnlyTenToSixteenMegaElements) {
  VectorCells cells;
  HexGridModel m{cells};
  // A refused `Prepare` leaves the model with 0 elements. The limits are 10 and 0x1000000
  // elements.
  for (std::int32_t n : {0, 9, 0x1000001}) EXPECT_FALSE(m.Prepare(k8, n)) << n;
  EXPECT_EQ(m.Elements(), 0);
  for (std::int32_t n : {10, 0x1000000}) EXPECT_TRUE(m.Prepare(k16, n)) << n;
}

// `end_addr` and `end_pos` are the cursor's element and digit after all characters are typed.
struct TypeCase {
  const char* name;
  TSirkaSlova width;
  GridColumn column;
  std::int32_t n, start;
  std::uint16_t fill;
  bool edit;
  std::u32string typed;
  std::vector<std::pair<std::int32_t, std::uint16_t>> writes;
  std::int32_t end_addr;
  int end_pos;
};

TEST(HexGridModel, TypingWritesTheWholeCellAtOnceAndAdvances) {
  using W = std::vector<std::pair<std::int32_t, std::uint16_t>>;
  // Each digit rewrites the whole cell at once with only that nibble changed: typing 1 into FFFF
  // writes 1FFF, then 2 writes 12FF. On the buffer's last cell, the cursor stays on the last
  // digit, so the third digit overwrites it. In 16-bit text the first character fills the high
  // byte. Characters outside 32..255 are ignored.
  const TypeCase cases[] = {
      {"16-bit digits into FFFF", k16, GridColumn::Hex, 16, 0, 0xFFFF, true, U"1234",
       W{{0, 0x1FFF}, {0, 0x12FF}, {0, 0x123F}, {0, 0x1234}}, 1, 0},
      {"8-bit lower case digits", k8, GridColumn::Hex, 32, 0, 0x00, true, U"ab",
       W{{0, 0xA0}, {0, 0xAB}}, 1, 0},
      {"8-bit end of row goes to the next row", k8, GridColumn::Hex, 32, 15, 0xFF, true, U"00",
       W{{15, 0x0F}, {15, 0x00}}, 16, 0},
      {"last cell keeps its last digit", k8, GridColumn::Hex, 16, 15, 0xFF, true, U"123",
       W{{15, 0x1F}, {15, 0x12}, {15, 0x13}}, 15, 1},
      {"not a hex digit", k16, GridColumn::Hex, 16, 3, 0xFFFF, true, U"G-x \u00e4", W{}, 3, 0},
      {"view mode writes nothing", k8, GridColumn::Hex, 16, 0, 0xFF, false, U"12aZ", W{}, 0, 0},
      {"8-bit text", k8, GridColumn::Ascii, 16, 0, 0x00, true, U"AB", W{{0, 0x41}, {1, 0x42}}, 2,
       0},
      {"16-bit text: high byte first", k16, GridColumn::Ascii, 16, 0, 0x0000, true, U"ABc",
       W{{0, 0x4100}, {0, 0x4142}, {1, 0x6300}}, 1, 1},
      {"text outside 32..255", k8, GridColumn::Ascii, 16, 0, 0x00, true, U"\x1f\u0100\U0001F600",
       W{}, 0, 0},
      {"Latin-1 above 127 is a byte", k8, GridColumn::Ascii, 16, 0, 0x00, true, U"\u00ff",
       W{{0, 0xFF}}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g(c.width, c.n, c.fill);
    g.model.SetColumn(c.column);
    ASSERT_TRUE(g.model.GoToAddress(c.start));
    // Typing writes only in edit mode, which is toggled on here.
    if (c.edit) g.model.ToggleEdit();
    for (char32_t ch : c.typed) g.model.Type(ch);
    EXPECT_EQ(g.cells.writes, c.writes);
    EXPECT_EQ(g.model.AktualnaAdresa(), c.end_addr);
    EXPECT_EQ(g.model.CharPos(), c.end_pos);
  }
}

struct NavCase {
  const char* name;
  TSirkaSlova width;
  std::int32_t n, start;
  bool edit;
  int start_pos;
  std::vector<GridKey> keys;
  std::int32_t addr;
  int pos;
  std::int32_t top;
};

TEST(HexGridModel, NavigationKeysStopAtTheBufferEnds) {
  using K = GridKey;
  // 8-bit, 0x400 bytes = 64 rows, last top row 47; 16-bit 0x200 words = 64 rows.
  // The start is reached with GoToAddress, which puts its row on top. Home and
  // End set CharPos in either mode.
  const NavCase cases[] = {
      {"Up in the first row", k8, 0x400, 5, false, 0, {K::Up}, 5, 0, 0},
      {"Down in the last row", k8, 0x400, 0x3F5, false, 0, {K::Down}, 0x3F5, 0, 47},
      {"Down into a short last row ends at the last element",
       k8,
       40,
       30,
       false,
       0,
       {K::Down},
       39,
       0,
       0},
      {"Left at address 0", k8, 0x400, 0, false, 0, {K::Left}, 0, 0, 0},
      {"Left and Right wrap rows outside edit",
       k8,
       0x400,
       16,
       false,
       0,
       {K::Left, K::Left, K::Right},
       15,
       0,
       0},
      {"Right at the last element", k16, 0x200, 0x1FF, false, 0, {K::Right}, 0x1FF, 0, 47},
      {"edit Left walks the digits back into the previous cell",
       k16,
       0x200,
       8,
       true,
       1,
       {K::Left, K::Left},
       7,
       3,
       0},
      {"edit Backspace at address 0 digit 0", k16, 0x200, 0, true, 0, {K::Backspace}, 0, 0, 0},
      {"Backspace outside edit does nothing", k8, 0x400, 7, false, 0, {K::Backspace}, 7, 0, 0},
      {"Delete changes nothing", k8, 0x400, 7, true, 1, {K::Delete}, 7, 1, 0},
      {"edit Right past the last digit goes to the next row",
       k8,
       0x400,
       15,
       true,
       0,
       {K::Right, K::Right},
       16,
       0,
       0},
      {"edit Right stays on the last digit of the buffer",
       k16,
       0x200,
       0x1FF,
       true,
       3,
       {K::Right},
       0x1FF,
       3,
       47},
      {"Home and End in edit", k16, 0x200, 10, true, 2, {K::Home}, 8, 0, 1},
      {"End in edit", k16, 0x200, 10, true, 0, {K::End}, 15, 3, 1},
      {"End in a short last row", k8, 40, 33, false, 0, {K::End}, 39, 1, 0},
      {"PageDown scrolls a page", k8, 0x400, 0x13, false, 0, {K::PageDown}, 0x123, 0, 18},
      {"PageDown at the last page goes to the last row",
       k8,
       0x400,
       0x3E3,
       false,
       0,
       {K::PageDown, K::PageDown},
       0x3F3,
       0,
       47},
      {"PageUp at the first page goes to row 0", k8, 0x400, 0x53, false, 0, {K::PageUp}, 3, 0, 0},
      {"PageDown four times then PageUp",
       k16,
       0x200,
       2,
       false,
       0,
       {K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageUp},
       0x172,
       0,
       30},
      {"Ctrl+End", k8, 0x400, 0x50, false, 0, {K::CtrlEnd}, 0x3FF, 1, 47},
      {"Ctrl+Home", k8, 0x400, 0x350, true, 1, {K::CtrlHome}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g(c.width, c.n);
    ASSERT_TRUE(g.model.GoToAddress(c.start));
    if (c.edit) g.model.ToggleEdit();
    // In edit mode each Right moves one digit, so this puts the cursor on digit `start_pos` of the
    // start cell.
    for (int i = 0; i < c.start_pos; ++i) g.model.Key(GridKey::Right);
    ASSERT_EQ(g.model.AktualnaAdresa(), c.start);
    for (auto k : c.keys) g.model.Key(k);
    EXPECT_EQ(g.model.AktualnaAdresa(), c.addr);
    EXPECT_EQ(g.model.CharPos(), c.pos);
    EXPECT_EQ(g.model.TopRow(), c.top);
    // Navigation never writes a cell.
    EXPECT_TRUE(g.cells.writes.empty());
  }
}

TEST(HexGridModel, GoToShowsTheRowAndRefusesAddressesOutsideTheBuffer) {
  Grid g(k8, 0x400);  // 64 rows
  struct {
    std::int32_t a;
    bool ok;
    std::int32_t addr, top;
  } const cases[] = {
      {0x123, true, 0x123, 0x12}, {0x3F0, true, 0x3F0, 47},  {0x2F0, true, 0x2F0, 47},
      {0x2EF, true, 0x2EF, 46},   {0x400, false, 0x2EF, 46}, {-1, false, 0x2EF, 46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(g.model.GoToAddress(c.a), c.ok);
    EXPECT_EQ(g.model.AktualnaAdresa(), c.addr);
    EXPECT_EQ(g.model.TopRow(), c.top);
  }
  // 100 words at 8 per row is 13 rows, fewer than a screen.
  Grid small(k16, 100);  // 13 rows: never scrolls
  EXPECT_TRUE(small.model.GoToAddress(99));
  EXPECT_EQ(small.model.TopRow(), 0);
}

TEST(HexGridModel, SwitchingPresentationConvertsTheCursorAndKeepsTheTopRow) {
  struct {
    TSirkaSlova from;
    std::int32_t n, addr, top;
    TSirkaSlova to;
    std::int32_t n2, addr2, top2;
  } const cases[] = {
      {k16, 0x200, 0x10, 0, k8, 0x400, 0x20, 0},
      {k8, 0x400, 0x21, 0, k16, 0x200, 0x10, 0},
      {k8, 0x400, 0x3FF, 47, k16, 0x200, 0x1FF, 47},
      {k8, 0x401, 0x400, 47, k16, 0x200, 0x1FF, 47},  // odd byte count: last word
      {k16, 0x200, 0x1F0, 47, k8, 0x400, 0x3E0, 47},  // the converted row is shown
      {k8, 0x1000, 0x10, 0, k16, 0x800, 0x8, 0},
  };
  for (const auto& c : cases) {
    Grid g(c.from, c.n);
    g.model.GoToAddress(c.addr);
    g.model.ScrollTo(c.top);
    g.model.ToggleEdit();
    ASSERT_TRUE(g.model.SwitchPresentation());
    EXPECT_EQ(g.model.Width(), c.to);
    EXPECT_EQ(g.model.Elements(), c.n2);
    EXPECT_EQ(g.model.AktualnaAdresa(), c.addr2);
    EXPECT_EQ(g.model.TopRow(), c.top2);
    EXPECT_GE(g.model.CurrentRow(), g.model.TopRow());
    EXPECT_LT(g.model.CurrentRow(), g.model.TopRow() + HexGridModel::kVisibleRows);
    // Edit mode survives the switch.
    EXPECT_TRUE(g.model.Editing());
  }
  // 19 bytes would be only 9 words, below the 10-element minimum, so the switch is refused and
  // nothing changes.
  Grid tiny(k8, 19);  // 9 words would be too few
  EXPECT_FALSE(tiny.model.SwitchPresentation());
  EXPECT_EQ(tiny.model.Width(), k8);
  EXPECT_EQ(tiny.model.Elements(), 19);
}

TEST(HexGridModel, WheelScrollsThreeRowsAndMovesTheRowAtTheEnds) {
  Grid g(k8, 0x400);  // top rows 0..47
  // One notch scrolls 3 rows without moving the cursor. Wheel(20) asks for 60 rows and is clamped
  // at the last top row, 47.
  g.model.Wheel(1);
  EXPECT_EQ(g.model.TopRow(), 3);
  EXPECT_EQ(g.model.AktualnaAdresa(), 0);
  g.model.Wheel(-2);
  EXPECT_EQ(g.model.TopRow(), 0);
  g.model.Wheel(-1);  // cannot scroll up: the row cannot move either
  EXPECT_EQ(g.model.AktualnaAdresa(), 0);
  g.model.Wheel(20);
  EXPECT_EQ(g.model.TopRow(), 47);
  g.model.GoToAddress(0x3F5);
  g.model.Wheel(1);  // at the bottom: already the last row
  EXPECT_EQ(g.model.AktualnaAdresa(), 0x3F5);
  // 0x305 is in row 48, already at the clamped top, so the view cannot scroll. The wheel moves the
  // cursor one row instead, to 0x315.
  g.model.GoToAddress(0x305);
  g.model.Wheel(1);
  EXPECT_EQ(g.model.AktualnaAdresa(), 0x315);
  // 100 bytes make 7 rows and cannot scroll, so the wheel moves the cursor from row 0 to row 1
  // (address 16).
  Grid small(k8, 100);  // cannot scroll at all
  small.model.Wheel(1);
  EXPECT_EQ(small.model.AktualnaAdresa(), 16);
  EXPECT_EQ(small.model.TopRow(), 0);
}

TEST(HexGridModel, CellTexts) {
  Grid g8(k8, 16), g16(k16, 16);
  struct {
    const HexGridModel& m;
    std::uint16_t v;
    const char* hex;
    const char* text;
  } const cases[] = {
      {g8.model, 0x41, "41", "A"},       {g8.model, 0x00, "00", "."},
      {g8.model, 0x1F, "1F", "."},       {g8.model, 0x20, "20", " "},
      {g8.model, 0xFF, "FF", "."},       {g8.model, 0x7F, "7F", "\x7f"},
      {g16.model, 0x4142, "4142", "AB"}, {g16.model, 0x00FF, "00FF", ".."},
      {g16.model, 0x0A, "000A", ".."},   {g16.model, 0xE920, "E920", "\xe9 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.m.HexText(c.v), c.hex);
    EXPECT_EQ(c.m.AsciiText(c.v), c.text);
  }
  // The row address is the row's first element address, with at least two digits. Byte row 0x10000
  // starts at 0x100000, and word row 3 starts at 3·8 = 0x18.
  EXPECT_EQ(g8.model.RowAddressText(0), "00");
  EXPECT_EQ(g8.model.RowAddressText(0x10000), "100000");
  EXPECT_EQ(g16.model.RowAddressText(3), "18");
  EXPECT_EQ(BufferSizeNumber(1536), "1.512");
  EXPECT_EQ(BufferSizeNumber(0x1000000), "16384.0");
}

TEST(HexGridModel, RangesMarkDownloadInsideDevice) {
  Grid g(k8, 0x100);
  // The first pair is the device range and the second the download range. A download address
  // inside the device range is marked Download.
  g.model.SetRanges(0x10, 0x8F, 0x20, 0x2F);
  const std::pair<std::int32_t, CellRange> cases[] = {
      {0x0F, CellRange::Outside},  {0x10, CellRange::Device},   {0x1F, CellRange::Device},
      {0x20, CellRange::Download}, {0x2F, CellRange::Download}, {0x30, CellRange::Device},
      {0x8F, CellRange::Device},   {0x90, CellRange::Outside}};
  for (auto [a, want] : cases) EXPECT_EQ(g.model.RangeOf(a), want) << a;
  // −1 bounds clear the marking.
  g.model.SetRanges(-1, -1, -1, -1);
  EXPECT_EQ(g.model.RangeOf(0x20), CellRange::Outside);
}

// The ranges cover the same bytes in either presentation: word 0x40 is
// bytes 0x80 and 0x81.
TEST(HexGridModel, RangesFollowThePresentation) {
  Grid g(k16, 0x100);
  // Bounds are given in words. After switching to bytes, word 0x10..0x8F covers bytes 0x20..0x11F,
  // and download words 0x40..0x4F cover bytes 0x80..0x9F.
  g.model.SetRanges(0x10, 0x8F, 0x40, 0x4F);
  ASSERT_TRUE(g.model.SwitchPresentation());
  const std::pair<std::int32_t, CellRange> bytes[] = {
      {0x1F, CellRange::Outside},  {0x20, CellRange::Device},   {0x7F, CellRange::Device},
      {0x80, CellRange::Download}, {0x9F, CellRange::Download}, {0xA0, CellRange::Device},
      {0x11F, CellRange::Device},  {0x120, CellRange::Outside}};
  for (auto [a, want] : bytes) EXPECT_EQ(g.model.RangeOf(a), want) << a;
  ASSERT_TRUE(g.model.SwitchPresentation());
  EXPECT_EQ(g.model.RangeOf(0x3F), CellRange::Device);
  EXPECT_EQ(g.model.RangeOf(0x40), CellRange::Download);
  EXPECT_EQ(g.model.RangeOf(0x4F), CellRange::Download);
  EXPECT_EQ(g.model.RangeOf(0x50), CellRange::Device);
  EXPECT_EQ(g.model.RangeOf(0x90), CellRange::Outside);
}

TEST(HexGridModel, PrintPageFromTheTopRow) {
  Grid g8(k8, 0x400), g16(k16, 0x400);
  EXPECT_EQ(g8.model.PrintStart(), 0);
  // A page is 17 rows from the top row: 17·16 − 1 = 0x10F bytes, or 17·8 − 1 = 0x87 words.
  EXPECT_EQ(g8.model.PrintEnd(), 0x10F);
  EXPECT_EQ(g16.model.PrintEnd(), 0x87);
  g8.model.ScrollTo(2);
  // Scrolling to row 2 moves the page to start at 0x20 and end at 0x12F.
  EXPECT_EQ(g8.model.PrintStart(), 0x20);
  EXPECT_EQ(g8.model.PrintEnd(), 0x12F);
}

TEST(EditorKeys, FunctionKeysTellModifiersApart) {
  using A = EditorAction;
  struct {
    int fkey;
    unsigned mods;
    A action;
  } const cases[] = {
      {0, kModNone, A::Close},
      {1, kModNone, A::Help},
      {2, kModNone, A::Fill},
      {2, kModCtrl, A::Erase},
      {2, kModCtrl | kModShift, A::RandomFill},
      {2, kModShift, A::None},
      {2, kModAlt | kModCtrl, A::None},
      {3, kModNone, A::Copy},
      {4, kModNone, A::Move},
      {4, kModAlt, A::None},
      {5, kModNone, A::Swap},
      {6, kModNone, A::Print},
      {7, kModNone, A::Find},
      {8, kModNone, A::Replace},
      {9, kModNone, A::GoTo},
      {10, kModNone, A::ToggleEdit},
      {11, kModNone, A::SwitchPresentation},
      {12, kModNone, A::Checksum},
      {12, kModCtrl, A::None},
      {13, kModNone, A::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActionForKey(c.fkey, c.mods), c.action) << c.fkey << " " << c.mods;
}

TEST(EditorKeys, BufferToolsOnlyInTheBuffersOwnOrganisation) {
  using A = EditorAction;
  // With the second argument false, the tools that change or search the buffer are disabled, while
  // viewing actions stay enabled.
  for (A a : {A::Fill, A::Copy, A::Move, A::Swap, A::Find, A::Replace, A::Checksum}) {
    EXPECT_TRUE(ActionEnabled(a, true));
    EXPECT_FALSE(ActionEnabled(a, false));
  }
  for (A a : {A::Print, A::Erase, A::RandomFill, A::ToggleEdit, A::SwitchPresentation, A::GoTo,
              A::Close, A::Help})
    EXPECT_TRUE(ActionEnabled(a, false));
}

TEST(BufferGridCells, ElementsGoThroughTheAccessorsAndMarkTheBufferChanged) {
  test::BufferRig rig;
  BufferState& buf = rig.buf;
  buf.SETBUFFSIZE(0x100);
  for (std::int32_t a = 0; a < 0x100; ++a) buf.WBUFFER(a, static_cast<std::uint8_t>(a));
  buf.BUFFCHANGED = false;

  BufferGridCells cells(buf, k16);
  // A 16-bit element i is byte 2i as its low half and byte 2i+1 as its high half, so element 3 is
  // 0x0706.
  EXPECT_EQ(cells.Read(3), 0x0706);
  std::uint16_t run[40];
  // Elements 60..99 span bytes 120..199, which crosses more than one 64-byte block read. Each must
  // equal the single-element read.
  cells.ReadRun(60, run, 40);  // past the 64-byte chunk of one block read
  for (std::int32_t i = 0; i < 40; ++i) EXPECT_EQ(run[i], cells.Read(60 + i)) << i;
  // Writing 0x1234 to element 3 stores 0x34 at byte 6 and 0x12 at byte 7, and sets `BUFFCHANGED`.
  cells.Write(3, 0x1234);
  EXPECT_EQ(buf.RBUFFER(6), 0x34);
  EXPECT_EQ(buf.RBUFFER(7), 0x12);
  EXPECT_TRUE(buf.BUFFCHANGED);

  buf.BUFFCHANGED = false;
  // After `SetWidth(k8)`, elements are single bytes again.
  cells.SetWidth(k8);
  cells.Write(0xFF, 0xAB);
  EXPECT_EQ(buf.RBUFFER(0xFF), 0xAB);
  EXPECT_TRUE(buf.BUFFCHANGED);
  cells.ReadRun(0xF0, run, 16);
  EXPECT_EQ(run[15], 0xAB);
  EXPECT_EQ(run[0], 0xF0);
  EXPECT_TRUE(rig.halt.messages.empty());
}

}  // namespace
}  // namespace ks
