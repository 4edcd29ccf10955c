#pragma once

namespace ks {

// The command line as the controller's start-up steps use it.
class CommandLineRole {
 public:
  virtual ~CommandLineRole() = default;
  // Fills the parameter table from the arguments on the first call; a second
  // call (refill false) re-reads the switches without refilling it.
  virtual void ParseCommandLine(bool refill) = 0;
  // The "/A" switches read at the end of initialisation.
  virtual void ReadAutoSwitches() = 0;
  // True when a companion switch was given, so its channel is polled.
  virtual bool CompanionSwitchGiven() = 0;
};

}  // namespace ks
