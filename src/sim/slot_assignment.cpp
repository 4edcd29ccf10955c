/*
 * Groups physical units into logical simulators, both for the configuration dialog and for
 * restored settings. DropUnit edits a SlotBoard's slots and the units' LogicalSim together, then
 * calls RecomputeLogical for each logical record it touched. RecomputeLogical takes BufSize from
 * MinMemory and refits the EPROM. AdoptSlotAssignment checks restored slots against the physical
 * table before it writes any ownership, so a failed check leaves the state as it was.
 */
#include "sim/slot_assignment.hpp"

#include <algorithm>
#include <array>

#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

constexpr std::int32_t kEmptyMemory = 524288;

bool ValidUnit(int unit) {
  return unit >= 1 && unit <= 4;
}

bool ValidSlot(int slot) {
  return slot >= 1 && slot <= 4;
}

}  // namespace

std::int32_t MinMemory(const logsimtype& lsim, const fsimtype& units) {
  // 0 means no unit seen yet, so the first filled slot always sets the minimum.
  std::int32_t smallest = 0;
  for (int s = 1; s <= 4; ++s) {
    const int unit = lsim.Slots[s];
    if (!ValidUnit(unit)) continue;
    const std::int32_t m = units[unit].MemorySize;
    if (smallest == 0 || m < smallest) smallest = m;
  }
  return smallest == 0 ? kEmptyMemory : smallest;
}

bool AnyFirstGenUnit(const logsimtype& lsim, const fsimtype& units) {
  for (int s = 1; s <= 4; ++s) {
    const int unit = lsim.Slots[s];
    if (ValidUnit(unit) && units[unit].Model == kModelFirstGen) return true;
  }
  return false;
}

int FilledSlots(const logsimtype& lsim) {
  int filled = 0;
  for (int s = 1; s <= 4; ++s)
    if (lsim.Slots[s] != 0) ++filled;
  return filled;
}

void RecomputeLogical(logsimtype& lsim, const fsimtype& units) {
  lsim.BufSize = MinMemory(lsim, units);
  // FitEprom runs only for an unknown or too large type and without the first-generation flag; the
  // levels are handled just below.
  if (!ValidEpromCode(lsim.EpromType) || lsim.BufSize < EpromSize(lsim.EpromType)) FitEprom(lsim);
  // Refreshes Is27100 and PinCount even when nothing had to be fitted.
  if (ValidEpromCode(lsim.EpromType)) SetEpromType(lsim, lsim.EpromType);
  // One first-generation unit is enough here, unlike HasFirstGenUnits, which needs every unit to
  // be first generation.
  if (AnyFirstGenUnit(lsim, units)) {
    lsim.OELevel = lowl;
    lsim.CELevel = lowl;
  }
  UpdateComplete(lsim);
}

int UnassignedUnitAt(const fsimtype& units, int k, bool demo) {
  if (!ValidUnit(k)) return 0;
  const presenttype& p = units[k];
  // An assigned unit is never listed, not even in demo mode.
  if (p.LogicalSim != 0) return 0;
  return p.Present || demo ? k : 0;
}

bool DropUnit(SlotBoard& board, SlotPlace from, SlotPlace to) {
  auto unit_at = [&](SlotPlace p) -> int {
    // List places read with demo true, so an unassigned panel yields its unit whether or not it is
    // present; the background (slot 0) yields 0.
    if (p.Unassigned()) return UnassignedUnitAt(board.units, p.slot, true);
    return board.lsims[p.lsim].Slots[p.slot];
  };
  auto valid_slot_place = [](SlotPlace p) {
    return p.lsim >= 1 && p.lsim <= 4 && ValidSlot(p.slot);
  };
  auto assign = [&](int unit, int lsim) {
    if (ValidUnit(unit)) board.units[unit].LogicalSim = static_cast<std::uint8_t>(lsim);
  };

  // Checked first, so the slot indexing below never gets an out-of-range simulator or slot.
  if (!from.Unassigned() && !valid_slot_place(from)) return false;
  if (!to.Unassigned() && !valid_slot_place(to)) return false;

  if (!from.Unassigned() && !to.Unassigned()) {
    // Slot onto slot: exchange.
    if (from == to) return false;
    const int moved = unit_at(from), former = unit_at(to);
    // An empty slot with a full one is allowed: the exchange then moves the unit into the empty
    // slot.
    if (moved == 0 && former == 0) return false;
    board.lsims[to.lsim].Slots[to.slot] = static_cast<std::uint8_t>(moved);
    board.lsims[from.lsim].Slots[from.slot] = static_cast<std::uint8_t>(former);
    assign(moved, to.lsim);
    assign(former, from.lsim);
    RecomputeLogical(board.lsims[to.lsim], board.units);
    // Within one simulator the record is recomputed once.
    if (from.lsim != to.lsim) RecomputeLogical(board.lsims[from.lsim], board.units);
    return true;
  }
  if (from.Unassigned() && !to.Unassigned()) {
    // From the list into a slot: the slot's unit goes back.
    const int moved = unit_at(from);
    if (moved == 0) return false;
    // The slot's former unit, if any, is released first; an empty slot gives 0, which assign
    // ignores.
    assign(board.lsims[to.lsim].Slots[to.slot], 0);
    board.lsims[to.lsim].Slots[to.slot] = static_cast<std::uint8_t>(moved);
    assign(moved, to.lsim);
    RecomputeLogical(board.lsims[to.lsim], board.units);
    return true;
  }
  if (!from.Unassigned() && to.Unassigned()) {
    // Out of a slot onto the list: released.
    const int moved = unit_at(from);
    if (moved == 0) return false;
    assign(moved, 0);
    board.lsims[from.lsim].Slots[from.slot] = 0;
    RecomputeLogical(board.lsims[from.lsim], board.units);
    return true;
  }
  // List onto list.
  return false;
}

void UnassignAll(SlotBoard& board) {
  for (presenttype& p : board.units) p.LogicalSim = 0;
  for (logsimtype& l : board.lsims) {
    for (int s = 1; s <= 4; ++s) l.Slots[s] = 0;
    // Recomputing every record brings BufSize back to 524288 and refreshes Complete.
    RecomputeLogical(l, board.units);
  }
}

std::string_view LaneLabel(mixtype width, int slot) {
  switch (width) {
    case slovo:
      if (slot == 1) return "High Byte";
      if (slot == 2) return "Low Byte";
      return {};
    case dslovo: {
      // String views of literals stay valid after the function returns.
      static constexpr std::string_view kLabels[] = {"HiHigh Byte", "HiLow Byte", "LoHigh Byte",
                                                     "LoLow Byte"};
      return ValidSlot(slot) ? kLabels[slot - 1] : std::string_view{};
    }
    default: return {};
  }
}

}  // namespace ks

namespace ks {

bool AdoptSlotAssignment(SimulatorState& sims) {
  // owner[u - 1] holds the simulator that claimed unit u, so a second claim is caught.
  std::array<int, 4> owner{};
  for (int n = 1; n <= 4; ++n) {
    const logsimtype& l = sims.LSim[n];
    const int width = UnitsPerWidth(l.Width);
    for (int s = 1; s <= 4; ++s) {
      const int unit = l.Slots[s];
      if (unit == 0) continue;
      // A slot beyond the width, an invalid unit number or an absent unit fails before anything is
      // written.
      if (s > width || !ValidUnit(unit) || !sims.FSim[unit].Present) return false;
      int& o = owner[static_cast<std::size_t>(unit - 1)];
      if (o != 0) return false;
      o = n;
    }
  }
  // Ownership is written only after every slot has passed, so an unclaimed unit gets 0.
  for (int u = 1; u <= 4; ++u)
    sims.FSim[u].LogicalSim = static_cast<std::uint8_t>(owner[static_cast<std::size_t>(u - 1)]);
  for (logsimtype& l : sims.LSim) {
    const bool declared = l.Complete;
    UpdateComplete(l);
    // Complete is never switched on here, only kept or cleared: a word simulator declared complete
    // but holding one unit becomes incomplete.
    l.Complete = l.Complete && declared;
  }
  return true;
}

}  // namespace ks
