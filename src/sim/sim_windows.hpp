#pragma once

#include <cstdint>
#include <functional>

#include "sim/address_window.hpp"
#include "sim/logical_setup.hpp"
#include "sim/panel_events.hpp"
#include "sim/sim_records.hpp"

namespace ks {

// The logical simulator panels of the main window and the simulator dialogs
// (built on first use).
class SimWindows {
 public:
  virtual ~SimWindows() = default;
  // The panels show `sims`; their double clicks and ">>" buttons go to
  // `events`.
  virtual void ShowSimPanels(const SimulatorState& sims) = 0;
  virtual void SetPanelEvents(SimPanelEvents* events) = 0;
  // The reset tool button, pressed while the target is held in reset.
  virtual void SetResetButtonState(bool on) = 0;
  // Each dialog works on its model and returns true when it was confirmed.
  virtual bool RunLogicalSetup(LogicalSetupModel& model, SimulatorState& sims,
                               LogicalSetupHost& host) = 0;
  // `rescan` runs a full scan and returns the physical table it found.
  virtual bool RunPhysicalSetup(PhysicalSetupModel& model, std::function<fsimtype()> rescan) = 0;
  virtual bool RunAdvancedOptions(AdvancedOptionsModel& model, int lsim,
                                  const logsimtype& record) = 0;
  // The chosen catalogue code, or -1 when cancelled.
  virtual int RunSelectEprom(int lsim, const logsimtype& record, std::int32_t memory) = 0;
};

}  // namespace ks
