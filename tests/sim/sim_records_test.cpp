/*
 * Checks the simulator record helpers against fixed expectations: the defaults ResetRecords
 * restores, field-by-field comparison of unit records, small lookups, reset-choice encoding, slot
 * completeness, and the two routines that fit an EPROM and its windows to the buffer. The fitting
 * tests are tables. Each row sets EpromType, BufSize and the window fields on a fresh logsimtype,
 * calls the routine once, and compares the returned flag and the fields it may rewrite. The
 * byte-lane tests then pin how a device word and lane map to a buffer byte address.
 */
#include "sim/sim_records.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "sim/eprom_catalogue.hpp"
#include "support/unit_records.hpp"

namespace ks {
namespace {

TEST(SimRecords, DefaultsAndReset) {
  SimulatorState s;
  // Builds unit 2 as a present first-generation LPT unit at 0x378 assigned to logical simulator 3,
  // and sets its ConfigIndex, so the reset must clear fields set both by the builder and by direct
  // assignment.
  test::PresentUnit(s, 2).Lpt("LPT1", 0x378, 2).FirstGen().InLogical(3).Record().ConfigIndex = 1;
  test::PresentUnit(s, 4).Com("COM3");
  // Logical simulator 3 is altered too, so the loop also proves that LSim entries return to a
  // default-constructed logsimtype.
  s.LSim[3].Width = slovo;
  s.LSim[3].Slots[1] = 2;
  s.ResetRecords();
  // The tables are indexed from 1; entries 1 to 4 cover both altered units and two untouched ones.
  for (int n = 1; n <= 4; ++n) {
    const presenttype& p = s.FSim[n];
    EXPECT_FALSE(p.Present);
    EXPECT_EQ(p.LogicalSim, 0);
    EXPECT_EQ(p.Channel, 1);
    EXPECT_EQ(p.Model, 1);
    EXPECT_EQ(p.Port.Kind, 0);
    EXPECT_EQ(p.Port.LptAddress, 0x268);
    EXPECT_EQ(p.Port.BaudRate, 0u);
    EXPECT_EQ(p.Port.Parity, 0);
    EXPECT_EQ(p.Port.Name, "Demo");
    EXPECT_EQ(p.MemorySize, 524288);
    EXPECT_EQ(p.ConfigIndex, 0);
    const logsimtype& l = s.LSim[n];
    // Whole-record equality comes first, then single fields, so a failure names the value that
    // differs.
    EXPECT_EQ(l, logsimtype{});
    EXPECT_EQ(l.EpromType, 8);
    // PinCount must agree with the catalogue entry for the default type 8 rather than with a fixed
    // number.
    EXPECT_EQ(l.PinCount, EpromPins(8));
    EXPECT_TRUE(l.ResetBeforeEnabled && l.ResetBeforeOn && l.ResetAfterEnabled);
    EXPECT_FALSE(l.ResetAfterOn);
    EXPECT_EQ(l.ResetDelay, 100);
    // 0x7FFFF is the last address of a 524288-byte window, which matches the default MemorySize
    // above.
    EXPECT_EQ(l.DevEnd, 0x7FFFF);
  }
  EXPECT_EQ(CountPresent(s.FSim), 0);
}

TEST(SimRecords, SameFSimIgnoresOnlyConfigIndex) {
  presenttype a, b;
  b.ConfigIndex = 3;
  // Two default records that differ only in ConfigIndex must compare equal.
  EXPECT_TRUE(SameFSim(a, b));
  // Each lambda changes exactly one compared field from its default, and every one must make
  // SameFSim false; the streamed index then names any field the comparison leaves out.
  const std::function<void(presenttype&)> changes[] = {
      [](presenttype& p) { p.Present = true; },
      [](presenttype& p) { p.LogicalSim = 1; },
      [](presenttype& p) { p.Channel = 2; },
      [](presenttype& p) { p.Model = kModelFirstGen; },
      [](presenttype& p) { p.Port.Kind = kPortCom; },
      [](presenttype& p) { p.Port.LptAddress = 0x378; },
      [](presenttype& p) { p.Port.BaudRate = 57600; },
      [](presenttype& p) { p.Port.Parity = 'N'; },
      [](presenttype& p) { p.Port.Name = "LPT1"; },
      [](presenttype& p) { p.MemorySize = 65536; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    presenttype c;
    changes[i](c);
    EXPECT_FALSE(SameFSim(a, c)) << i;
    fsimtype t1, t2;
    // The changed record goes into entry 4 of the second table, so SameFSimTable must look past
    // the first entries.
    t2[4] = c;
    EXPECT_FALSE(SameFSimTable(t1, t2)) << i;
  }
  fsimtype t1, t2;
  // A difference in ConfigIndex alone is still ignored at table level.
  t2[1].ConfigIndex = 2;
  EXPECT_TRUE(SameFSimTable(t1, t2));
}

TEST(SimRecords, SmallHelpers) {
  fsimtype t;
  t[1].Present = t[3].Present = t[4].Present = true;
  EXPECT_EQ(CountPresent(t), 3);
  EXPECT_STREQ(YesNo(true), "Y");
  EXPECT_STREQ(YesNo(false), "N");
  EXPECT_EQ(UnitsPerWidth(bajt), 1);
  EXPECT_EQ(UnitsPerWidth(slovo), 2);
  EXPECT_EQ(UnitsPerWidth(dslovo), 4);
  // Only the listed delays pass: 7 and 99 fall between valid values, 20000 lies above the largest,
  // and 0 and -100 are out of range.
  for (std::int32_t d : {1, 10, 100, 500, 1000, 2000, 5000, 10000}) EXPECT_TRUE(IsResetDelay(d));
  for (std::int32_t d : {0, 7, 99, 20000, -100}) EXPECT_FALSE(IsResetDelay(d));
}

TEST(SimRecords, ResetChoiceEncodingBothWays) {
  // The choice code is 0 for enabled and on, 1 for enabled and off, and 2 whenever disabled,
  // whatever on is.
  EXPECT_EQ(EncodeResetChoice(true, true), 0);
  EXPECT_EQ(EncodeResetChoice(true, false), 1);
  EXPECT_EQ(EncodeResetChoice(false, true), 2);
  EXPECT_EQ(EncodeResetChoice(false, false), 2);
  struct Case {
    int choice;
    bool on_before, enabled, on;
  };
  const Case cases[] = {{0, false, true, true},
                        {1, true, true, false},
                        {2, true, false, true},
                        {2, false, false, false}};
  for (const Case& c : cases) {
    // enabled starts opposite to the expected result, so the decode must write it; on starts from
    // on_before, so the rows show when it is kept.
    bool enabled = !c.enabled, on = c.on_before;
    DecodeResetChoice(c.choice, enabled, on);
    EXPECT_EQ(enabled, c.enabled) << c.choice;
    EXPECT_EQ(on, c.on) << c.choice;  // "Don't Care" keeps On
  }
}

TEST(SimRecords, UpdateCompleteCountsSlotsAgainstWidth) {
  logsimtype l;
  UpdateComplete(l);
  EXPECT_FALSE(l.Complete);
  // At the default byte width one filled slot makes the record complete; at slovo width a second
  // slot is needed, so Complete is false until Slots[2] is set.
  l.Slots[1] = 2;
  UpdateComplete(l);
  EXPECT_TRUE(l.Complete);
  l.Width = slovo;
  UpdateComplete(l);
  EXPECT_FALSE(l.Complete);
  l.Slots[2] = 4;
  UpdateComplete(l);
  EXPECT_TRUE(l.Complete);
}

// One FitEprom row: the input type, buffer size and device window, then the expected return value
// and the resulting type and window.
struct FitCase {
  const char* what;
  std::uint8_t type;
  std::int32_t buf_size, dev_start, dev_end;
  bool changed;
  std::uint8_t want_type;
  std::int32_t want_start, want_end;
};

TEST(FitEprom, Table) {
  // Type 8 on a 64 KiB buffer becomes type 5 with the window reset to 0..0xFFFF. A 63-word window
  // (0xFFC1..0xFFFF) is widened to the whole EPROM, and the row still expects false, as does the
  // DevEnd-past-the-type row; the flag follows the type. The 128 KiB row expects type 9, and the
  // 0x400 buffer keeps type 0 with false.
  const FitCase cases[] = {
      {"27040 on 64 KiB units", 8, 65536, 0x100, 0x7FFFF, true, 5, 0, 0xFFFF},
      {"27040 on 256 KiB units", 8, 262144, 0, 0x7FFFF, true, 7, 0, 0x3FFFF},
      {"27040 on 512 KiB fits", 8, 524288, 0x1000, 0x7FFFF, false, 8, 0x1000, 0x7FFFF},
      {"window under 64 words", 5, 65536, 0xFFC1, 0xFFFF, false, 5, 0, 0xFFFF},
      {"window of exactly 64 words", 5, 65536, 0xFFC0, 0xFFFF, false, 5, 0xFFC0, 0xFFFF},
      {"DevEnd past the type", 2, 65536, 0x10, 0x3000, false, 2, 0, 0x1FFF},
      {"128 KiB prefers 27100 in size order", 8, 131072, 0, 0x7FFFF, true, 9, 0, 0x1FFFF},
      {"nothing fits: type stays", 0, 0x400, 0, 0x7FF, false, 0, 0, 0x7FF},
      {"unknown code is replaced", 42, 65536, 0, 0x7FFFF, true, 5, 0, 0xFFFF},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    logsimtype l;
    l.EpromType = c.type;
    l.BufSize = c.buf_size;
    l.DevStart = c.dev_start;
    l.DevEnd = c.dev_end;
    EXPECT_EQ(FitEprom(l), c.changed);
    EXPECT_EQ(l.EpromType, c.want_type);
    EXPECT_EQ(l.DevStart, c.want_start);
    EXPECT_EQ(l.DevEnd, c.want_end);
    // PinCount and Is27100 are checked only on rows whose type changed.
    if (c.changed) {
      EXPECT_EQ(l.PinCount, EpromPins(c.want_type));
      EXPECT_EQ(l.Is27100, EpromIs27100(c.want_type));
    }
  }
}

TEST(FitEprom, FirstGenerationUnitsForceLowLevels) {
  fsimtype f;
  f[1].Model = kModelFirstGen;
  f[2].Model = kModelSecondGen;
  logsimtype l;
  l.BufSize = 65536;
  l.OELevel = l.CELevel = highl;
  l.Slots[1] = 1;
  // Slot 1 holds unit 1, a first-generation unit, so the high OE and CE levels must be forced low.
  ASSERT_TRUE(HasFirstGenUnits(l, f));
  FitEprom(l, HasFirstGenUnits(l, f));
  EXPECT_EQ(l.OELevel, lowl);
  EXPECT_EQ(l.CELevel, lowl);

  // Once only second-generation unit 2 is assigned, FitEprom is told there are no first-generation
  // units and leaves OELevel high.
  l.Slots[1] = 2;
  l.OELevel = highl;
  EXPECT_FALSE(HasFirstGenUnits(l, f));
  FitEprom(l, HasFirstGenUnits(l, f));
  EXPECT_EQ(l.OELevel, highl);
  EXPECT_FALSE(HasFirstGenUnits(logsimtype{}, f));  // no units at all
}

// The address window a download may use: the EPROM inside the buffer, the
// device window inside the EPROM.
TEST(FitAddressWindow, Table) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::int32_t buf_size, buf_start, dev_start, dev_end;
    bool changed;
    std::int32_t want_buf_start, want_dev_start, want_dev_end;
  };
  // A 27040 at BufStart 524287 no longer fits, so BufStart falls to 0. 0x8000 is the highest start
  // for the 0x8000-word 27256 in a 0x10000 buffer. A DevEnd of 0x8000 is pulled back to 0x7FFF and
  // DevStart to 0x7FC0. A DevEnd below DevStart is raised to DevStart, and an unknown type only
  // resets BufStart.
  const Case cases[] = {
      {"27040 window fits exactly", 8, 524288, 0, 0, 0x7FFFF, false, 0, 0, 0x7FFFF},
      {"27040 started at the last buffer word", 8, 524288, 524287, 0, 0x7FFFF, true, 0, 0, 0x7FFFF},
      {"27256 at the highest start", 4, 0x10000, 0x8000, 0, 0x7FFF, false, 0x8000, 0, 0x7FFF},
      {"27256 one word beyond", 4, 0x10000, 0x8001, 0, 0x7FFF, true, 0x8000, 0, 0x7FFF},
      {"EPROM larger than the buffer starts at 0", 8, 65536, 0x100, 0, 0xFFFF, true, 0, 0, 0xFFFF},
      {"negative start", 5, 524288, -1, 0, 0xFFFF, true, 0, 0, 0xFFFF},
      {"device window past the EPROM", 4, 0x10000, 0, 0x7FC1, 0x8000, true, 0, 0x7FC0, 0x7FFF},
      {"end below start", 4, 0x10000, 0, 0x1000, 0x800, true, 0, 0x1000, 0x1000},
      {"unknown type: no room in the buffer", 42, 524288, 5, 0x10, 0x7FFFF, true, 0, 0x10, 0x7FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logsimtype l;
    l.EpromType = c.type;
    l.BufSize = c.buf_size;
    l.BufStart = c.buf_start;
    l.DevStart = c.dev_start;
    l.DevEnd = c.dev_end;
    EXPECT_EQ(FitAddressWindow(l), c.changed);
    EXPECT_EQ(l.BufStart, c.want_buf_start);
    EXPECT_EQ(l.DevStart, c.want_dev_start);
    EXPECT_EQ(l.DevEnd, c.want_dev_end);
    // Whatever it was given, a download now reads inside the buffer.
    if (ValidEpromCode(c.type) && EpromSize(c.type) <= c.buf_size) {
      EXPECT_LE(LaneBufferAddress(l, l.DevEnd, 0), std::int64_t{c.buf_size} - 1);
    }
  }
}

TEST(ByteLanes, WordSimulatorWithUnits3And1) {
  logsimtype l;
  l.Width = slovo;
  l.Slots[1] = 3;
  l.Slots[2] = 1;
  // In a word simulator slot 1 drives lane 1 and slot 2 drives lane 0, so unit 3 in slot 1 serves
  // the odd bytes and unit 1 in slot 2 the even ones.
  EXPECT_EQ(LaneOfSlot(slovo, 1), 1);
  EXPECT_EQ(LaneOfSlot(slovo, 2), 0);
  EXPECT_EQ(UnitOfLane(l, 0), 1);  // even buffer bytes
  EXPECT_EQ(UnitOfLane(l, 1), 3);  // odd buffer bytes
  // Word width has no lane 2, so it maps to no unit.
  EXPECT_EQ(UnitOfLane(l, 2), 0);
  for (std::int64_t a = 0; a < 4; ++a) {
    // Word a covers bytes 2a and 2a+1, and the lane selects the byte within it.
    EXPECT_EQ(LaneBufferAddress(l, a, 0), 2 * a);
    EXPECT_EQ(LaneBufferAddress(l, a, 1), 2 * a + 1);
  }
  l.BufStart = 0x100;
  // BufStart counts words: 0x100 + 5 = 0x105 words, times 2 plus lane 1, gives byte 0x20B.
  EXPECT_EQ(LaneBufferAddress(l, 5, 1), 2 * (0x100 + 5) + 1);
}

TEST(ByteLanes, TableOverWidths) {
  struct Case {
    mixtype width;
    std::int32_t buf_start;
    std::int64_t word;
    int lane;
    std::int64_t address;
  };
  // Address = (BufStart + word) × units per width + lane. For example dslovo, BufStart 2, word 0,
  // lane 2 gives 4·2 + 2 = 10; the last row reaches word 0x20000 + 0x1FFFF = 0x3FFFF.
  const Case cases[] = {
      {bajt, 0, 7, 0, 7},    {bajt, 0x10, 7, 0, 0x17},
      {dslovo, 0, 1, 0, 4},  {dslovo, 0, 1, 3, 7},
      {dslovo, 2, 0, 2, 10}, {dslovo, 0x20000, 0x1FFFF, 3, 4LL * 0x3FFFF + 3},
  };
  for (const Case& c : cases) {
    logsimtype l;
    l.Width = c.width;
    l.BufStart = c.buf_start;
    EXPECT_EQ(LaneBufferAddress(l, c.word, c.lane), c.address);
  }
  logsimtype d;
  d.Width = dslovo;
  for (int s = 1; s <= 4; ++s) d.Slots[s] = static_cast<std::uint8_t>(s);
  // With slot s holding unit s, lane 0 belongs to slot 4, so lanes run opposite to slots.
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(UnitOfLane(d, lane), 4 - lane);
}

}  // namespace
}  // namespace ks
