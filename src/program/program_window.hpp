#pragma once

#include "files/load_save_commands.hpp"
#include "files/transfer.hpp"
#include "hw/detection_hooks.hpp"
#include "shell/menu_windows.hpp"
#include "shell/view.hpp"

namespace ks {

// The main window and its dialogs as the program's wiring reaches them,
// beyond what the controller asks of the View.
class ProgramWindow {
 public:
  virtual ~ProgramWindow() = default;
  virtual View& MainView() = 0;
  virtual void ShowAndRaise() = 0;
  virtual void SetResetButtonState(bool on) = 0;
  // The small "Scanning ports for simulators..." window shown while
  // detection runs.
  virtual void ShowScanningWindow(bool visible) = 0;
  // The Load and Save dialogs, and the segment question of interactive
  // Intel HEX loads (built on first use).
  virtual FileDialogRunner& FileDialogs() = 0;
  virtual SegmentPrompt& SegmentQuestion() = 0;
  // The "Scan on port(s)" dialog (built on first use).
  virtual ScanPortsRunner& PortDialog() = 0;
  // The menus, tool bars, help window, about box and pin-out window.
  virtual MenuWindows& MenuSide() = 0;
};

}  // namespace ks
