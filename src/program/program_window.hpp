#pragma once

#include <functional>

#include "buffer/block_ops.hpp"
#include "buffer/buffer_editor.hpp"
#include "buffer/buffer_print.hpp"
#include "buffer/checksum_dialog_model.hpp"
#include "buffer/search.hpp"
#include "files/file_dialog_model.hpp"
#include "files/load_save_commands.hpp"
#include "files/transfer.hpp"
#include "hw/detection_hooks.hpp"
#include "settings/general_options_model.hpp"
#include "shell/menu_windows.hpp"
#include "shell/view.hpp"
#include "sim/address_window.hpp"
#include "sim/logical_setup.hpp"
#include "sim/panel_events.hpp"

namespace ks {

// The main window and its dialogs as the program's wiring reaches them,
// beyond what the controller asks of the View.
class ProgramWindow {
 public:
  virtual ~ProgramWindow() = default;
  virtual View& MainView() = 0;
  virtual void ShowAndRaise() = 0;
  virtual void SetResetButtonState(bool on) = 0;
  // Watch mode: the tool button pressed while on, and `text` in the status
  // bar ("" when off).
  virtual void ShowWatchState(bool on, std::string_view text) = 0;
  // The small "Scanning ports for simulators..." window shown while
  // detection runs.
  virtual void ShowScanningWindow(bool visible) = 0;
  // The Load and Save dialogs, and the segment question of interactive
  // Intel HEX loads (built on first use).
  virtual FileDialogRunner& FileDialogs() = 0;
  // The directory history and file viewer of the file dialogs' top panel.
  virtual void SetFileDialogHost(FileDialogHost& host) = 0;
  virtual SegmentPrompt& SegmentQuestion() = 0;
  // The "Scan on port(s)" dialog (built on first use).
  virtual ScanPortsRunner& PortDialog() = 0;
  // The menus, tool bars, help window, about box and pin-out window.
  virtual MenuWindows& MenuSide() = 0;

  // The logical simulator panels of the main window show `sims`; their
  // double clicks and ">>" buttons go to `events`.
  virtual void ShowSimPanels(const SimulatorState& sims) = 0;
  virtual void SetPanelEvents(SimPanelEvents* events) = 0;
  // The simulator dialogs (built on first use). Each works on its model and
  // returns true when it was confirmed.
  virtual bool RunLogicalSetup(LogicalSetupModel& model, SimulatorState& sims,
                               LogicalSetupHost& host) = 0;
  // `rescan` runs a full scan and returns the physical table it found.
  virtual bool RunPhysicalSetup(PhysicalSetupModel& model, std::function<fsimtype()> rescan) = 0;
  virtual bool RunAdvancedOptions(AdvancedOptionsModel& model, int lsim,
                                  const logsimtype& record) = 0;
  // The chosen catalogue code, or -1 when cancelled.
  virtual int RunSelectEprom(int lsim, const logsimtype& record, std::int32_t memory) = 0;

  // The buffer tools' dialogs (built on first use).
  // Fill, copy, move or swap over `model`; true when confirmed.
  virtual bool RunBlockDialog(BlockDialogModel& model, DialogService& dialogs) = 0;
  virtual bool RunEraseDialog(EraseDialogModel& model) = 0;
  virtual void RunChecksumDialog(ChecksumDialogModel& model, BufferState& buffer,
                                 MessageSink& messages) = 0;
  // The windows of search and replace (for the editor's search command).
  virtual SearchWindows* SearchDialogs() = 0;
  // The buffer editor window over `host`, modal (built on first use); false
  // when it refused the opening (element count outside 10..0x1000000).
  virtual bool RunBufferEditor(const BufferEditorOpening& opening, BufferEditorHost& host) = 0;
  // The print dialog of the buffer dump (built on first use).
  virtual PrintDialogRunner& PrintDialog() = 0;
  // The "General options" dialog over `model` (built on first use); true
  // when it was closed with OK.
  virtual bool RunGeneralOptions(GeneralOptionsModel& model,
                                 const GeneralOptionsContext& context) = 0;
};

}  // namespace ks
