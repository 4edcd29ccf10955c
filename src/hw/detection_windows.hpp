#pragma once

#include "hw/detection_hooks.hpp"

namespace ks {

// Detection's windows.
class DetectionWindows {
 public:
  virtual ~DetectionWindows() = default;
  // The small "Scanning ports for simulators..." window shown while
  // detection runs.
  virtual void ShowScanningWindow(bool visible) = 0;
  // The "Scan on port(s)" dialog (built on first use).
  virtual ScanPortsRunner& PortDialog() = 0;
  // The main window shown and brought forward (start-up switches ask for
  // it).
  virtual void ShowAndRaise() = 0;
};

}  // namespace ks
