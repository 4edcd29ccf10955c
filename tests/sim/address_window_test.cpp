/*
 * Tests the models behind the advanced-options window, the EPROM choice and the simulator panels.
 * AdvancedOptionsModel reads a logsimtype with Load, clamps typed addresses to limits set by the
 * EPROM and buffer sizes, repairs the device window with CheckWindow and writes back with Apply.
 * The layout functions give heights, hit rows and rectangles in pixels.
 */
#include "sim/address_window.hpp"

#include <gtest/gtest.h>

#include "sim/eprom_catalogue.hpp"
#include "sim/panel_layout.hpp"
#include "sim/slot_assignment.hpp"

namespace ks {
namespace {

// Builds a logical simulator whose device window already covers the whole EPROM; for code 4 it
// ends at 0x7FFF.
logsimtype Simulator(int code, std::int32_t buf_size) {
  logsimtype l;
  SetEpromType(l, static_cast<std::uint8_t>(code));
  l.BufSize = buf_size;
  l.DevEnd = EpromSize(code) - 1;
  return l;
}

TEST(AdvancedOptions, LimitsAndClamping) {
  // A 27256 (DevSize 0x8000) in a 0x10000 buffer.
  AdvancedOptionsModel m;
  m.Load(Simulator(4, 0x10000), false);
  EXPECT_EQ(m.DevSize(), 0x8000);
  EXPECT_EQ(m.BufSize(), 0x10000);
  // BufStartMax is 0x10000 - 0x8000, so the EPROM image still fits inside the buffer.
  EXPECT_EQ(m.BufStartMax(), 0x8000);
  EXPECT_EQ(m.DevStartMax(), 0x7FC0);
  EXPECT_EQ(m.DevEndMax(), 0x7FFF);
  // Each case calls a setter through a member pointer and reads back what was kept: a value above
  // the limit clamps to it, a negative value clamps to 0, and an in-range value is unchanged.
  struct Case {
    void (AdvancedOptionsModel::*set)(std::int64_t);
    std::int32_t (AdvancedOptionsModel::*get)() const;
    std::int64_t typed, kept;
  };
  const Case cases[] = {
      {&AdvancedOptionsModel::SetBufStart, &AdvancedOptionsModel::BufStart, 0x9000, 0x8000},
      {&AdvancedOptionsModel::SetBufStart, &AdvancedOptionsModel::BufStart, -5, 0},
      {&AdvancedOptionsModel::SetDevStart, &AdvancedOptionsModel::DevStart, 0x7FC1, 0x7FC0},
      {&AdvancedOptionsModel::SetDevStart, &AdvancedOptionsModel::DevStart, 0x100, 0x100},
      {&AdvancedOptionsModel::SetDevEnd, &AdvancedOptionsModel::DevEnd, 0xFFFFF, 0x7FFF},
      {&AdvancedOptionsModel::SetDevEnd, &AdvancedOptionsModel::DevEnd, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    (m.*c.set)(c.typed);
    EXPECT_EQ((m.*c.get)(), c.kept) << std::hex << c.typed;
  }
  // A buffer smaller than the EPROM leaves no room to move it.
  m.Load(Simulator(8, 0x40000), false);
  // Code 8 is 0x80000 bytes, more than the 0x40000 buffer, and the limit stays at 0 instead of
  // going negative.
  EXPECT_EQ(m.BufStartMax(), 0);
}

TEST(AdvancedOptions, WindowCheckDefaultsAndApply) {
  logsimtype l = Simulator(4, 0x10000);
  l.ResetDelay = 250;
  l.ResetBeforeEnabled = false;
  l.ResetBeforeOn = true;
  AdvancedOptionsModel m;
  m.Load(l, false);
  // The 250 ms delay maps to the 100 ms entry, which Apply writes back; a disabled reset loads as
  // item 2.
  EXPECT_EQ(m.delay_index, 2);  // 250 ms shows as 100 ms
  EXPECT_EQ(m.reset_before, 2);
  m.SetDevStart(0x1000);
  m.SetDevEnd(0x0800);
  // DevEnd is below DevStart, so the first check raises DevEnd to DevStart and reports a change;
  // the second check finds nothing to repair.
  EXPECT_TRUE(m.CheckWindow());
  EXPECT_EQ(m.DevEnd(), 0x1000);
  EXPECT_FALSE(m.CheckWindow());
  EXPECT_EQ(m.DeviceRange(), (BarRange{0x1000, 0x1000}));
  m.SetBufStart(0x100);
  // The EPROM range is BufStart plus DevSize, 0x100 to 0x8100; the download range is the device
  // window shifted by BufStart, giving 0x1100.
  EXPECT_EQ(m.BufferEpromRange(), (BarRange{0x100, 0x8100}));
  EXPECT_EQ(m.BufferDownloadRange(), (BarRange{0x1100, 0x1100}));

  m.reset_after = 2;  // "Don't Care" keeps ResetAfterOn
  m.oe = highl;
  m.Apply(l);
  EXPECT_EQ(l.ResetDelay, 100);
  EXPECT_FALSE(l.ResetBeforeEnabled);
  EXPECT_TRUE(l.ResetBeforeOn);
  EXPECT_FALSE(l.ResetAfterEnabled);
  EXPECT_FALSE(l.ResetAfterOn);
  EXPECT_EQ(l.OELevel, highl);
  EXPECT_EQ(l.BufStart, 0x100);
  EXPECT_EQ(l.DevStart, 0x1000);
  EXPECT_EQ(l.DevEnd, 0x1000);

  // "Set defaults" on a 2764.
  logsimtype small = Simulator(2, 0x10000);
  small.BufStart = 0x20;
  small.DevStart = 0x40;
  m.Load(small, false);
  m.SetDefaults();
  m.Apply(small);
  EXPECT_EQ(small.BufStart, 0);
  EXPECT_EQ(small.DevStart, 0);
  EXPECT_EQ(small.DevEnd, 0x1FFF);

  // First-generation units keep their levels low.
  logsimtype first = Simulator(5, 0x10000);
  // The true flag marks first-generation units: the window is locked, and Apply writes OE low
  // whatever was chosen.
  m.Load(first, true);
  EXPECT_FALSE(m.WindowEditable());
  m.oe = highl;
  m.Apply(first);
  EXPECT_EQ(first.OELevel, lowl);
}

TEST(SelectEprom, OffersTypesUpToWhatTheUnitsHold) {
  struct Case {
    std::int32_t memory;
    int last_code;
    std::size_t count;
  };
  // Up to 64 KiB the list ends at code 5. Larger units add positions 6 to 8, so the list ends at
  // code 7 with 27100 just before it; 512 KiB adds code 8.
  const Case cases[] = {{65536, 5, 6}, {65537, 7, 9}, {262144, 7, 9}, {524288, 8, 10}};
  for (const Case& c : cases) {
    const std::vector<int> codes = SelectableEproms(c.memory);
    ASSERT_EQ(codes.size(), c.count) << c.memory;
    EXPECT_EQ(codes.front(), 0);
    EXPECT_EQ(codes.back(), c.last_code);
    for (std::size_t i = 1; i < codes.size(); ++i)
      EXPECT_EQ(TypeToPosition(codes[i]), TypeToPosition(codes[i - 1]) + 1);
  }
  // Choosing 27128 for 64 KiB units: window 0..0x3FFF.
  fsimtype units;
  units[1].Present = true;
  units[1].MemorySize = 65536;
  logsimtype l;
  l.Slots[1] = 1;
  l.DevStart = 0x100;
  // Choosing a type resets the window to the whole EPROM, and RecomputeLogical takes the pin count
  // and buffer size from the type and the assigned unit.
  ApplyEpromChoice(l, 3);
  RecomputeLogical(l, units);
  EXPECT_EQ(l.EpromType, 3);
  EXPECT_EQ(l.DevStart, 0);
  EXPECT_EQ(l.DevEnd, 0x3FFF);
  EXPECT_EQ(l.PinCount, 28);
  EXPECT_EQ(l.BufSize, 65536);
}

TEST(PanelLayout, HeightsHitsAndArrangement) {
  EXPECT_EQ(LogicalPanelHeights(bajt, 70, 0, 0).height, 82);
  EXPECT_EQ(LogicalPanelHeights(bajt, 70, 0, 0).sequence_row, 38);
  EXPECT_EQ(LogicalPanelHeights(slovo, 70, 0, 0).height, 152);
  EXPECT_EQ(LogicalPanelHeights(slovo, 70, 0, 0).sequence_row, 68);
  EXPECT_EQ(LogicalPanelHeights(dslovo, 70, 292, 68).height, 292);

  struct Hit {
    int y, shown, slot;
  };
  // Rows are 70 pixels high and numbered from 1, and a y outside the shown rows gives 0; so 279
  // hits row 4 of 4, while 290 misses.
  for (const Hit h : {Hit{0, 1, 1}, Hit{69, 1, 1}, Hit{70, 1, 0}, Hit{70, 2, 2}, Hit{139, 2, 2},
                      Hit{140, 2, 0}, Hit{-1, 4, 0}, Hit{290, 4, 0}, Hit{279, 4, 4}})
    EXPECT_EQ(SlotAtY(h.y, 70, h.shown), h.slot) << h.y << " " << h.shown;

  // The select button moves right as the pin count shrinks; the chip stays
  // left of it.
  for (int pins : {24, 28, 32}) {
    const EpromDrawing d = EpromDrawingAt(pins, 38);
    EXPECT_EQ(d.pins_per_side, pins / 2);
    EXPECT_EQ(d.body.x + d.body.w, d.select_button.x - 5);
    EXPECT_EQ(d.body.h, 48);
  }
  EXPECT_EQ(EpromDrawingAt(24, 38).select_button.x, 370 - 20 - 60);
  EXPECT_EQ(EpromDrawingAt(32, 38).select_button.x, 370 - 20 - 40);

  // Panels 1 and 3 configured: stacked from 3, centred, the log takes the rest.
  const PanelArrangement a =
      ArrangeSimPanels(700, 600, {true, false, true, false}, {152, 82, 82, 82}, 600);
  EXPECT_EQ(a.panels[0], (PanelRect{43, 3, 600, 152}));
  EXPECT_EQ(a.panels[1].w, 0);
  EXPECT_EQ(a.panels[2], (PanelRect{43, 155, 600, 82}));
  EXPECT_EQ(a.log_height, 600 - 234 - 160);
  // Here the same sum would leave 36, yet the log gets 140.
  EXPECT_EQ(
      ArrangeSimPanels(700, 500, {true, true, false, false}, {152, 152, 0, 0}, 600).log_height,
      140);
}

}  // namespace
}  // namespace ks
