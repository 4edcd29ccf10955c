#pragma once

namespace ks {

// What the logical simulator panels of the main window ask of the program:
// a double click makes a simulator active, the two ">>" buttons open
// "Select EPROM" and "Advanced options" for it.
class SimPanelEvents {
 public:
  virtual ~SimPanelEvents() = default;
  virtual void ActivateLogicalClicked(int lsim) = 0;
  virtual void SelectEpromClicked(int lsim) = 0;
  virtual void AdvancedOptionsClicked(int lsim) = 0;
};

}  // namespace ks
