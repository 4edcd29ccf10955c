/*
 * Keeps the logical and physical setup dialogs working on copies of the simulator tables.
 * LogicalSetupModel picks the configuration list from the number of present units. It applies a
 * chosen configuration's widths to the copied logical records and recomputes them. Save writes the
 * board back, erasing buffers when the item changed and switching resets off.
 */
#include "sim/logical_setup.hpp"

#include <algorithm>

namespace ks {

void LogicalSetupModel::Open(const SimulatorState& sims) {
  board_.units = sims.FSim;
  board_.lsims = sims.LSim;
  demo_ = sims.DemoMode;
  erase_mark_ = false;
  cancel_enabled_ = true;
  // -1 matches no unit count, so the RebuildList call below always rebuilds.
  list_n_ = -1;
  const int present = CountPresent(board_.units);
  RebuildList(present);
  const int items = static_cast<int>(Configurations().size());
  item_ = std::clamp<int>(sims.FSim[1].ConfigIndex, 0, items - 1);
  if (present == 1) item_ = 1;
  // Setting previous_ equal to item_ keeps the ConfigChanged call below from unassigning units or
  // setting the erase mark on opening.
  previous_ = item_;
  ConfigChanged();
}

void LogicalSetupModel::RebuildList(int present) {
  if (present == list_n_) return;
  list_n_ = present;
  ++list_builds_;
  const int items = static_cast<int>(Configurations().size());
  // The list is derived from list_n_ by Configurations(), so only the item needs checking.
  // Example: with four units, item 3 (2x Word) becomes 0 once two units remain, since that list
  // has three items.
  if (item_ >= items) item_ = 0;
}

void LogicalSetupModel::SelectConfig(int item) {
  const int items = static_cast<int>(Configurations().size());
  if (item < 0 || item >= items) return;
  item_ = item;
  ConfigChanged();
}

void LogicalSetupModel::ConfigChanged() {
  if (item_ != previous_) {
    UnassignAll(board_);
    erase_mark_ = true;
    previous_ = item_;
  }
  // None unassigns on every call, not only on a change.
  if (item_ == 0) UnassignAll(board_);
  const AllowedConfig& config = Configurations()[static_cast<std::size_t>(item_)];
  for (int n = 1; n <= 4; ++n) {
    // Records past the configuration's Count keep the width they had.
    if (n > config.Count) continue;
    logsimtype& l = board_.lsims[n];
    l.Width = config.Widths[n - 1];
    RecomputeLogical(l, board_.units);
  }
}

bool LogicalSetupModel::PanelShown(int lsim) const {
  const auto configs = Configurations();
  if (item_ < 0 || item_ >= static_cast<int>(configs.size())) return false;
  return lsim >= 1 && lsim <= configs[static_cast<std::size_t>(item_)].Count;
}

void LogicalSetupModel::SetPresent(int unit, bool present) {
  if (unit < 1 || unit > 4 || !demo_) return;
  board_.units[unit].Present = present;
  const int n = CountPresent(board_.units);
  // A new present count can push the item back to None in RebuildList; ConfigChanged then
  // unassigns and sets the erase mark.
  if (n != list_n_) {
    RebuildList(n);
    ConfigChanged();
  }
}

void LogicalSetupModel::ScanHardware(SimulatorState& sims, LogicalSetupHost& host) {
  UnassignAll(board_);
  cancel_enabled_ = false;
  host.RescanHardware();
  // Reloaded from the new tables; the cancel button stays disabled.
  Open(sims);
  cancel_enabled_ = false;
}

void LogicalSetupModel::Demo(SimulatorState& sims, LogicalSetupHost& host) {
  UnassignAll(board_);
  cancel_enabled_ = false;
  // Logged only on the first switch into demo mode.
  if (!sims.DemoMode) host.LogLine(" Program is running in demo mode.");
  sims.DemoMode = true;
  demo_ = true;
}

void LogicalSetupModel::SetLogical(int lsim, const logsimtype& record) {
  if (lsim < 1 || lsim > 4) return;
  board_.lsims[lsim] = record;
  RecomputeLogical(board_.lsims[lsim], board_.units);
}

bool LogicalSetupModel::CanSave() const {
  return std::any_of(board_.lsims.begin(), board_.lsims.end(),
                     [](const logsimtype& l) { return l.Complete; });
}

bool LogicalSetupModel::Save(SimulatorState& sims, LogicalSetupHost& host) const {
  if (!CanSave()) return false;
  sims.FSim = board_.units;
  sims.FSim[1].ConfigIndex = item_;
  for (int n = 1; n <= 4; ++n) {
    sims.LSim[n] = board_.lsims[n];
    RecomputeLogical(sims.LSim[n], sims.FSim);
  }
  // ActiveLSim is set to each complete simulator in turn while its reset is switched off, then
  // restored.
  const std::uint8_t active = sims.ActiveLSim;
  if (erase_mark_) {
    for (int n = 1; n <= 4; ++n) {
      host.EraseBuffer(n);
      sims.LSim[n].FileName.clear();
    }
    host.BuffersErased();
  }
  for (int n = 1; n <= 4; ++n) {
    if (!sims.LSim[n].Complete) continue;
    sims.LSim[n].ResetOn = false;
    sims.ActiveLSim = static_cast<std::uint8_t>(n);
    host.SwitchResetOff(n);
  }
  sims.ActiveLSim = active;
  return true;
}

void PhysicalSetupModel::SetPresent(int unit, bool present) {
  if (unit >= 1 && unit <= 4) units[unit].Present = present;
}

bool PhysicalSetupModel::Save(SimulatorState& sims) const {
  // An unchanged table returns false and writes nothing.
  if (SameFSimTable(units, sims.FSim)) return false;
  sims.FSim = units;
  return true;
}

}  // namespace ks
