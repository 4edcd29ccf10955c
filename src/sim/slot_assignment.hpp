#pragma once

#include <cstdint>
#include <string_view>

#include "sim/sim_records.hpp"

namespace ks {

// Where a dragged unit comes from or is dropped: a slot of a logical
// simulator (lsim 1..4, slot 1..4) or the list of unassigned units (lsim 0;
// `slot` then names the unit panel, 0 for the list's background).
struct SlotPlace {
  int lsim = 0;
  int slot = 0;
  bool Unassigned() const { return lsim == 0; }
  bool operator==(const SlotPlace&) const = default;
};

// The physical simulators and the logical simulators being grouped: the
// table of units (whose LogicalSim says where each one stands) and the four
// logical records with their slots. The configuration dialog works on one
// of these as its copy of FSim and LSim.
struct SlotBoard {
  fsimtype units;
  lsimtable lsims;
};

// Smallest MemorySize among the units in the filled slots; 524288 when all
// are empty.
std::int32_t MinMemory(const logsimtype& lsim, const fsimtype& units);
// True when any filled slot holds a first-generation unit.
bool AnyFirstGenUnit(const logsimtype& lsim, const fsimtype& units);
// Number of filled slots among the first four.
int FilledSlots(const logsimtype& lsim);

// Brings a logical record up to date after its slots changed: BufSize from
// its units, the EPROM fitted when the memory is smaller than the EPROM,
// the catalogue fields of the type, low chip-select levels with a
// first-generation unit, and Complete.
void RecomputeLogical(logsimtype& lsim, const fsimtype& units);

// Unit number shown by an unassigned-list panel: unit k while it is present
// and assigned to no logical simulator, else 0 (the panel is hidden). In
// demo mode absent unassigned units are shown as well.
int UnassignedUnitAt(const fsimtype& units, int k, bool demo);

// A unit dropped from `from` onto `to`:
//  - slot onto slot (of the same or another logical simulator): the two
//    slots exchange their units (an empty slot included);
//  - unassigned unit onto a slot: the slot's former unit goes back to the
//    list and the dragged unit takes the slot;
//  - slot onto the unassigned list (a unit panel or the background): the
//    slot is emptied and its unit goes back to the list.
// The units' LogicalSim follow, and each logical simulator touched is
// recomputed. Anything else (a unit dropped onto itself, an empty place
// dragged from the list, the list onto the list) changes nothing.
// Returns true when something changed.
bool DropUnit(SlotBoard& board, SlotPlace from, SlotPlace to);

// Every unit back to the list and every slot emptied ("Unassign").
void UnassignAll(SlotBoard& board);

// Byte-lane label of slot `slot` for a width: "" for a byte, "High Byte" /
// "Low Byte" for a word, "HiHigh Byte" .. "LoLow Byte" for a double word
// (English; the caller translates). Empty for a slot the width does not use.
std::string_view LaneLabel(mixtype width, int slot);

}  // namespace ks

namespace ks {

// Takes the slots of restored logical simulators as the assignment of the
// units found: every unit named in a slot is present and stands in one slot
// only, and no slot beyond a simulator's width holds a unit. Then each
// unit's LogicalSim names the simulator that holds it (0 for the others)
// and Complete is recomputed. False, with nothing changed, when the slots do
// not fit the units.
bool AdoptSlotAssignment(SimulatorState& sims);

}  // namespace ks
