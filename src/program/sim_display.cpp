/*
 * Feeds the main window's simulator display from the simulator state and the current file. The
 * Describe functions copy the active logical simulator and the current file into summaries,
 * returning false when there is none. SimDisplay refreshes the panels first, then the address
 * display.
 */
#include "program/sim_display.hpp"

#include "shell/address_info.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {

bool DescribeActiveSimulator(const SimulatorState& sims, ActiveSimulatorInfo& info) {
  if (!sims.Active()) return false;
  const logsimtype& l = sims.LSim[sims.ActiveLSim];
  info.eprom_size = EpromSize(l.EpromType);
  info.width = l.Width;
  info.buf_start = l.BufStart;
  info.dev_start = l.DevStart;
  info.dev_end = l.DevEnd;
  return true;
}

bool DescribeFile(const CurrentFileInfo& current, CurrentFileSummary& file) {
  if (current.name.empty()) return false;
  file.name = current.name;
  file.start = current.start;
  file.end = current.end;
  file.size = static_cast<std::int32_t>(current.size);
  return true;
}

void SimDisplay::RefreshPanels() {
  const SimulatorState& sims = state_.sims;
  if (sims.Active()) windows_.SetResetButtonState(sims.LSim[sims.ActiveLSim].ResetOn);
  windows_.ShowSimPanels(sims);
}

void SimDisplay::Refresh() {
  RefreshPanels();
  RefreshAddressInfo();
}

void SimDisplay::RefreshAddressInfo() {
  ActiveSimulatorInfo sim;
  if (!DescribeActiveSimulator(state_.sims, sim)) return;
  CurrentFileSummary file;
  // The result is ignored: with no current file the summary stays default-built, and the address
  // display is still shown for the active simulator.
  DescribeFile(current_, file);
  ShowAddressInfo(view_, sim, file, state_.buffer);
}

void ShowLogSimItems(MenuWindows& menus, const SimulatorState& sims) {
  // Entry n-1 stands for logical simulator n; LSim is read at indexes 1 to 4, so index 0 is not
  // used here.
  bool configured[4];
  for (int n = 1; n <= 4; ++n) configured[n - 1] = sims.LSim[n].Complete;
  menus.Menus().UpdateLogSimItems(configured);
}

}  // namespace ks
