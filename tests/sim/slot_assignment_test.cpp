/*
 * Exercises the drag-and-drop model that places physical units into the slots of logical
 * simulators. Each test starts from the FourUnits board and makes drops with DropUnit. It then
 * checks the slot contents, each unit's LogicalSim owner, and the Complete flags that
 * RecomputeLogical derives along with buffer size and EPROM fit. A SlotPlace is written {logical
 * simulator, slot}; {0, k} is unit k's panel in the unassigned list and {0, 0} is the list's
 * background. AdoptSlotAssignment must accept a consistent SimulatorState and must leave LSim
 * unchanged when it refuses one.
 */
#include "sim/slot_assignment.hpp"

#include <gtest/gtest.h>

#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// Four present units: 1 and 2 of 512 KiB, 3 of 256 KiB, 4 a first-generation
// unit of 64 KiB. Logical simulator 1 is a word with units 1 (high) and 2
// (low); logical simulator 2 a byte with unit 3; unit 4 is unassigned.
SlotBoard FourUnits() {
  SlotBoard b;
  // All four units are present; units 1 and 2 keep the default 524288-byte MemorySize, so only
  // units 3 and 4 set theirs.
  for (int u = 1; u <= 4; ++u) b.units[u].Present = true;
  b.units[3].MemorySize = 262144;
  b.units[4].MemorySize = 65536;
  b.units[4].Model = kModelFirstGen;
  b.lsims[1].Width = slovo;
  b.lsims[1].Slots[1] = 1;
  b.lsims[1].Slots[2] = 2;
  b.lsims[2].Slots[1] = 3;
  // Owners are set by hand beside the slots, so both sides of the assignment agree before any
  // drop.
  b.units[1].LogicalSim = b.units[2].LogicalSim = 1;
  b.units[3].LogicalSim = 2;
  // Every logical simulator is recomputed, the empty ones too, so Complete and BufSize are derived
  // before any comparison.
  for (logsimtype& l : b.lsims) RecomputeLogical(l, b.units);
  return b;
}

// Slots are indexed from 1, so these helpers copy entries 1 to 4 into zero-based arrays.
std::array<int, 4> Slots(const logsimtype& l) {
  return {l.Slots[1], l.Slots[2], l.Slots[3], l.Slots[4]};
}
std::array<int, 4> Owners(const SlotBoard& b) {
  return {b.units[1].LogicalSim, b.units[2].LogicalSim, b.units[3].LogicalSim,
          b.units[4].LogicalSim};
}

TEST(SlotAssignment, Drops) {
  struct Case {
    const char* what;
    SlotPlace from, to;
    bool changed;
    std::array<int, 4> l1, l2, owners;
    bool l1_complete, l2_complete;
  };
  // Each row holds: description, drag source, drop target, expected return, slots of simulators 1
  // and 2, owners of units 1 to 4, and both Complete flags. For example, dropping unassigned unit
  // 4 on {2,1} puts it there, sends unit 3 back to the list with owner 0, and both stay complete.
  // Moving {1,2} to the empty {3,1} leaves the word simulator with one slot, so it is no longer
  // complete.
  const Case cases[] = {
      {"unassigned unit onto an empty slot",
       {0, 4},
       {3, 1},
       true,
       {1, 2, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 3},
       true,
       true},
      {"unassigned unit onto an occupied slot: its former unit goes back",
       {0, 4},
       {2, 1},
       true,
       {1, 2, 0, 0},
       {4, 0, 0, 0},
       {1, 1, 0, 2},
       true,
       true},
      {"between the two slots of a word: lanes swap",
       {1, 2},
       {1, 1},
       true,
       {2, 1, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 0},
       true,
       true},
      {"slot onto a slot of another logical simulator: exchange",
       {1, 1},
       {2, 1},
       true,
       {3, 2, 0, 0},
       {1, 0, 0, 0},
       {2, 1, 1, 0},
       true,
       true},
      {"slot onto an empty slot of another simulator: moves",
       {1, 2},
       {3, 1},
       true,
       {1, 0, 0, 0},
       {3, 0, 0, 0},
       {1, 3, 2, 0},
       false,
       true},
      {"empty slot onto a filled one: the unit moves into the empty slot",
       {3, 1},
       {2, 1},
       true,
       {1, 2, 0, 0},
       {0, 0, 0, 0},
       {1, 1, 3, 0},
       true,
       false},
      {"slot onto the list's background: released",
       {1, 1},
       {0, 0},
       true,
       {0, 2, 0, 0},
       {3, 0, 0, 0},
       {0, 1, 2, 0},
       false,
       true},
      {"slot onto a unit panel of the list: released",
       {2, 1},
       {0, 4},
       true,
       {1, 2, 0, 0},
       {0, 0, 0, 0},
       {1, 1, 0, 0},
       true,
       false},
      {"slot onto itself",
       {1, 1},
       {1, 1},
       false,
       {1, 2, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 0},
       true,
       true},
      {"list onto list",
       {0, 4},
       {0, 0},
       false,
       {1, 2, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 0},
       true,
       true},
      {"assigned unit's (hidden) list panel dragged",
       {0, 1},
       {3, 1},
       false,
       {1, 2, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 0},
       true,
       true},
      {"slot number out of range",
       {1, 5},
       {2, 1},
       false,
       {1, 2, 0, 0},
       {3, 0, 0, 0},
       {1, 1, 2, 0},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotBoard b = FourUnits();
    // Each row starts from a fresh board, so drops do not add up across rows.
    EXPECT_EQ(DropUnit(b, c.from, c.to), c.changed);
    EXPECT_EQ(Slots(b.lsims[1]), c.l1);
    EXPECT_EQ(Slots(b.lsims[2]), c.l2);
    EXPECT_EQ(Owners(b), c.owners);
    EXPECT_EQ(b.lsims[1].Complete, c.l1_complete);
    EXPECT_EQ(b.lsims[2].Complete, c.l2_complete);
  }
}

TEST(SlotAssignment, RecomputeFollowsTheUnits) {
  // A 27040 byte simulator that gets the 256 KiB unit falls back to 27020;
  // with the first-generation unit to 27512 with low levels.
  SlotBoard b = FourUnits();
  // Simulator 3 starts empty; its levels are set high so the test can see whether a
  // first-generation unit forces them low.
  logsimtype& l3 = b.lsims[3];
  l3.OELevel = l3.CELevel = highl;
  // Moving unit 3 (256 KiB) from simulator 2 into simulator 3 gives BufSize 262144, type 7 and
  // DevEnd 0x3FFFF; simulator 2, now empty, reports 524288.
  ASSERT_TRUE(DropUnit(b, {2, 1}, {3, 1}));
  EXPECT_EQ(l3.BufSize, 262144);
  EXPECT_EQ(l3.EpromType, 7);
  EXPECT_EQ(l3.DevEnd, 0x3FFFF);
  EXPECT_EQ(l3.OELevel, highl);
  EXPECT_EQ(b.lsims[2].BufSize, 524288);  // empty now
  // Dropping unassigned unit 4 on the same slot replaces unit 3: the 64 KiB first-generation unit
  // turns the type into 27512 with 28 pins and lowers both levels.
  ASSERT_TRUE(DropUnit(b, {0, 4}, {3, 1}));
  EXPECT_EQ(l3.BufSize, 65536);
  EXPECT_EQ(l3.EpromType, kEprom27512);
  EXPECT_EQ(l3.PinCount, 28);
  EXPECT_EQ(l3.OELevel, lowl);
  EXPECT_EQ(l3.CELevel, lowl);
  EXPECT_TRUE(l3.Complete);

  // Units of 262144 and 524288 bytes in one word simulator: BufSize 262144.
  SlotBoard w = FourUnits();
  // Unit 3 replaces unit 2 in the word's slot 2, and BufSize follows the smaller unit.
  ASSERT_TRUE(DropUnit(w, {2, 1}, {1, 2}));
  EXPECT_EQ(Slots(w.lsims[1]), (std::array<int, 4>{1, 3, 0, 0}));
  EXPECT_EQ(w.lsims[1].BufSize, 262144);
  EXPECT_EQ(w.lsims[1].EpromType, 7);
  // An empty logical simulator gives 524288 from MinMemory.
  EXPECT_EQ(MinMemory(logsimtype{}, w.units), 524288);
}

TEST(SlotAssignment, CompleteCountsFilledSlotsAgainstTheWidth) {
  struct Case {
    mixtype width;
    std::array<std::uint8_t, 4> slots;
    bool complete;
  };
  // A filled slot past the width, as in the slovo row with three units, makes the record
  // incomplete, and so does a gap in the dslovo row.
  const Case cases[] = {
      {bajt, {1, 0, 0, 0}, true},    {bajt, {0, 0, 0, 0}, false},  {slovo, {2, 1, 0, 0}, true},
      {slovo, {0, 1, 0, 0}, false},  {slovo, {1, 2, 3, 0}, false}, {dslovo, {1, 2, 3, 4}, true},
      {dslovo, {1, 2, 0, 4}, false},
  };
  const SlotBoard b = FourUnits();
  for (const Case& c : cases) {
    logsimtype l;
    l.Width = c.width;
    for (int s = 1; s <= 4; ++s) l.Slots[s] = c.slots[static_cast<std::size_t>(s - 1)];
    RecomputeLogical(l, b.units);
    EXPECT_EQ(l.Complete, c.complete) << int(c.width) << " " << int(c.slots[0]);
  }
}

TEST(SlotAssignment, UnassignAllAndLaneLabels) {
  SlotBoard b = FourUnits();
  UnassignAll(b);
  EXPECT_EQ(Owners(b), (std::array<int, 4>{0, 0, 0, 0}));
  for (const logsimtype& l : b.lsims) EXPECT_FALSE(l.Complete);
  // After UnassignAll the k-th unassigned entry is unit k. Once unit 2 is absent, position 2
  // yields 0 with false and 2 with true.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(UnassignedUnitAt(b.units, k, false), k);
  b.units[2].Present = false;
  EXPECT_EQ(UnassignedUnitAt(b.units, 2, false), 0);
  EXPECT_EQ(UnassignedUnitAt(b.units, 2, true), 2);

  // Byte width has no lane labels, and a slot number beyond the width also gives an empty label.
  EXPECT_EQ(LaneLabel(bajt, 1), "");
  EXPECT_EQ(LaneLabel(slovo, 1), "High Byte");
  EXPECT_EQ(LaneLabel(slovo, 2), "Low Byte");
  EXPECT_EQ(LaneLabel(slovo, 3), "");
  EXPECT_EQ(LaneLabel(dslovo, 1), "HiHigh Byte");
  EXPECT_EQ(LaneLabel(dslovo, 4), "LoLow Byte");
}

TEST(SlotAssignment, AdoptSlotAssignmentRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    void (*change)(SimulatorState&);
    bool ok;
  };
  // The base state is a complete word simulator over units 2 and 1, with unit 3 present but
  // unassigned. Each failing row breaks one rule: a unit that is gone, a unit in two simulators, a
  // filled slot past bajt width, or a unit number above 4.
  const Case cases[] = {
      {"a word over units 2 and 1", [](SimulatorState&) {}, true},
      {"a unit that is gone", [](SimulatorState& s) { s.FSim[2].Present = false; }, false},
      {"one unit in two slots", [](SimulatorState& s) { s.LSim[2].Slots[1] = 1; }, false},
      {"a unit beyond the width",
       [](SimulatorState& s) {
         s.LSim[2].Width = bajt;
         s.LSim[2].Slots[2] = 3;
       },
       false},
      {"unit number out of range", [](SimulatorState& s) { s.LSim[2].Slots[1] = 7; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatorState s;
    for (int u = 1; u <= 3; ++u) s.FSim[u].Present = true;
    s.LSim[1].Width = slovo;
    s.LSim[1].Slots[1] = 2;
    s.LSim[1].Slots[2] = 1;
    s.LSim[1].Complete = true;
    c.change(s);
    // The copy taken before the call lets each refusal be checked to leave LSim exactly as it was.
    const SimulatorState before = s;
    EXPECT_EQ(AdoptSlotAssignment(s), c.ok);
    if (!c.ok) {
      EXPECT_EQ(s.LSim, before.LSim);
      continue;
    }
    // On success the owners are written from the slots: units 1 and 2 to simulator 1, and unit 3
    // to none.
    EXPECT_EQ(s.FSim[1].LogicalSim, 1);
    EXPECT_EQ(s.FSim[2].LogicalSim, 1);
    EXPECT_EQ(s.FSim[3].LogicalSim, 0);
    EXPECT_TRUE(s.LSim[1].Complete);
  }
}

}  // namespace
}  // namespace ks
