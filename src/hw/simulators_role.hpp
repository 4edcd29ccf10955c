#pragma once

#include <cstdint>

#include "common/types.hpp"

namespace ks {

// What the address display needs of the active logical simulator, in device
// words.
struct ActiveSimulatorInfo {
  std::int32_t eprom_size = 0;  // size of its EPROM type
  mixtype width = bajt;
  std::int32_t buf_start = 0, dev_start = 0, dev_end = 0;
};

// The simulators as the main window shows them.
class SimulatorsRole {
 public:
  virtual ~SimulatorsRole() = default;
  // Detects the simulators and applies the start-up switches or the saved
  // setup; with nothing found the program goes on in demo mode.
  virtual void ScanForSimulators() = 0;
  virtual void RefreshSimPanels() = 0;
  // False when no logical simulator is active.
  virtual bool DescribeActiveSimulator(ActiveSimulatorInfo& info) = 0;
};

}  // namespace ks
