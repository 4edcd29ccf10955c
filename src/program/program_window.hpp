#pragma once

#include "buffer/buffer_windows.hpp"
#include "files/file_windows.hpp"
#include "hw/detection_windows.hpp"
#include "settings/options_windows.hpp"
#include "shell/menu_windows.hpp"
#include "shell/view.hpp"
#include "sim/sim_windows.hpp"

namespace ks {

// The main window and its dialogs as the program's parts reach them, beyond
// what the controller asks of the View: each subsystem's windows, and the
// main window's own.
class ProgramWindow : public BufferWindows,
                      public SimWindows,
                      public FileWindows,
                      public OptionsWindows,
                      public DetectionWindows {
 public:
  virtual View& MainView() = 0;
  // The menus, tool bars, help window, about box and pin-out window.
  virtual MenuWindows& MenuSide() = 0;
};

}  // namespace ks
