#pragma once

#include <span>
#include <string>

#include "sim/allowed_configs.hpp"
#include "sim/slot_assignment.hpp"

namespace ks {

// What saving the configuration and the dialog's buttons need of the rest
// of the program.
class LogicalSetupHost {
 public:
  virtual ~LogicalSetupHost() = default;
  // A full scan; FSim and LSim change at once (and the simulator options
  // are read from the configuration file again).
  virtual void RescanHardware() = 0;
  virtual void LogLine(const std::string& english) = 0;
  // Fills logical simulator n's buffer with the blank value and forgets the
  // file it held.
  virtual void EraseBuffer(int lsim) = 0;
  // Afterwards: the current file information is logical simulator 1's.
  virtual void BuffersErased() = 0;
  // Switches logical simulator n's reset off (ActiveLSim is n meanwhile).
  virtual void SwitchResetOff(int lsim) = 0;
};

// The logical configuration dialog's state: copies of FSim and LSim (the
// board), the configuration list for the number of present units, the
// erase-buffers mark. Nothing reaches the program's tables before Save.
class LogicalSetupModel {
 public:
  // Copies the tables and opens at ConfigIndex of physical record 1 (at
  // "1x Byte" with one present unit).
  void Open(const SimulatorState& sims);

  const SlotBoard& Board() const { return board_; }
  bool DemoMode() const { return demo_; }

  // --- configuration list
  std::span<const AllowedConfig> Configurations() const { return AllowedConfigurations(list_n_); }
  int ConfigItem() const { return item_; }
  // How often the list was rebuilt (it is rebuilt only when the number of
  // present units changes).
  int ListBuilds() const { return list_builds_; }
  // The user picks another configuration: a different item unassigns every
  // unit and sets the erase-buffers mark; "None" unassigns too.
  void SelectConfig(int item);
  // Logical simulator n (1..4) is shown by the chosen configuration.
  bool PanelShown(int lsim) const;

  // --- buttons and drops
  bool EraseMark() const { return erase_mark_; }
  void SetEraseMark(bool on) { erase_mark_ = on; }
  void Unassign() { UnassignAll(board_); }
  bool Drop(SlotPlace from, SlotPlace to) { return DropUnit(board_, from, to); }
  // A unit's "Present" check box (shown in demo mode only).
  void SetPresent(int unit, bool present);
  // "Scan HW" and "Demo" change the program's tables at once; the cancel
  // button is disabled after them.
  void ScanHardware(SimulatorState& sims, LogicalSetupHost& host);
  void Demo(SimulatorState& sims, LogicalSetupHost& host);
  bool CancelEnabled() const { return cancel_enabled_; }
  // Replaces a logical record with an edited one (its panel's dialogs).
  void SetLogical(int lsim, const logsimtype& record);

  // --- closing
  // At least one logical simulator is complete.
  bool CanSave() const;
  // The save button: FSim, ConfigIndex and LSim written back, the buffers
  // erased when marked, every complete simulator's reset switched off.
  // False (nothing written) while no logical simulator is complete.
  bool Save(SimulatorState& sims, LogicalSetupHost& host) const;

 private:
  void RebuildList(int present);
  void ConfigChanged();

  SlotBoard board_;
  bool demo_ = false;
  int list_n_ = -1;
  int list_builds_ = 0;
  int item_ = 0;
  int previous_ = 0;
  bool erase_mark_ = false;
  bool cancel_enabled_ = true;
};

// The physical simulators dialog's copy of FSim: slots marked present or
// absent; OK writes the copy back when it differs.
struct PhysicalSetupModel {
  fsimtype units;
  void Open(const SimulatorState& sims) { units = sims.FSim; }
  void SetPresent(int unit, bool present);
  // True when FSim changed.
  bool Save(SimulatorState& sims) const;
};

}  // namespace ks
