#pragma once

#include "files/file_types.hpp"
#include "files/files_role.hpp"
#include "hw/simulators_role.hpp"
#include "shell/menu_windows.hpp"
#include "shell/program_state.hpp"
#include "sim/sim_windows.hpp"

namespace ks {

// The active logical simulator and the current file as the address display
// reads them; false when there is none.
bool DescribeActiveSimulator(const SimulatorState& sims, ActiveSimulatorInfo& info);
bool DescribeFile(const CurrentFileInfo& current, CurrentFileSummary& file);

// Enables each "Log. sim#" menu item whose logical simulator is configured.
void ShowLogSimItems(MenuWindows& menus, const SimulatorState& sims);

// What the main window shows of the simulators: their panels with the reset
// button, the address display, and the "Log. sim#" menu items.
class SimDisplay {
 public:
  // `current` is the data files' current file, read at each refresh.
  SimDisplay(SimWindows& windows, View& view, MenuWindows& menus, ProgramState& state,
             const CurrentFileInfo& current)
      : windows_(windows), view_(view), menus_(menus), state_(state), current_(current) {}

  // The panels and the reset button, without the address display.
  void RefreshPanels();
  // The panels, then the address display.
  void Refresh();
  void RefreshAddressInfo();
  void UpdateLogSimItems() { ShowLogSimItems(menus_, state_.sims); }

 private:
  SimWindows& windows_;
  View& view_;
  MenuWindows& menus_;
  ProgramState& state_;
  const CurrentFileInfo& current_;
};

}  // namespace ks
