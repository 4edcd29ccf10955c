/*
 * Declares the Qt form of ProgramWindow. It holds references to the MainWindow and the text
 * service, and one unique_ptr per dialog that stays empty until the matching method first needs
 * it. It also keeps the file dialog host pointer and the scan cancel callback, both set through
 * their setters and passed on when the objects that use them exist.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "program/program_window.hpp"

namespace ks {
class TextService;
}

namespace ks::ui {

class MainWindow;
class QtFileDialogRunner;
class ScanPortsDialog;
class LogicalSetupDialog;
class PhysicalSetupDialog;
class AdvancedOptionsDialog;
class SelectEpromDialog;
class BlockDialog;
class EraseDialog;
class ChecksumForm;
class QtSearchWindows;
class BufferForm;
class PrintForm;
class GeneralOptionsDialog;

// The Qt main window and the Qt forms of the Load, Save and "Scan on
// port(s)" dialogs, built on first use as children of the window.
class QtProgramWindow final : public ProgramWindow {
 public:
  QtProgramWindow(MainWindow& window, const TextService& texts);
  ~QtProgramWindow() override;

  View& MainView() override;
  void ShowAndRaise() override;
  void SetResetButtonState(bool on) override;
  void ShowWatchState(bool on, std::string_view text) override;
  void ShowScanningWindow(bool visible) override;
  // What the scanning window's Cancel (or Escape, or the break key) does.
  void SetScanCancel(std::function<void()> cancel) { scan_cancel_ = std::move(cancel); }
  // This is null until ShowScanningWindow(true) first runs; hiding the window does not reset it.
  QWidget* ScanningWindow() const { return scanning_window_.get(); }
  FileDialogRunner& FileDialogs() override;
  void SetFileDialogHost(FileDialogHost& host) override;
  SegmentPrompt& SegmentQuestion() override;
  ScanPortsRunner& PortDialog() override;
  MenuWindows& MenuSide() override;
  void ShowSimPanels(const SimulatorState& sims) override;
  void SetPanelEvents(SimPanelEvents* events) override;
  bool RunLogicalSetup(LogicalSetupModel& model, SimulatorState& sims,
                       LogicalSetupHost& host) override;
  bool RunPhysicalSetup(PhysicalSetupModel& model, std::function<fsimtype()> rescan) override;
  bool RunAdvancedOptions(AdvancedOptionsModel& model, int lsim, const logsimtype& record) override;
  int RunSelectEprom(int lsim, const logsimtype& record, std::int32_t memory) override;
  bool RunBlockDialog(BlockDialogModel& model, DialogService& dialogs) override;
  bool RunEraseDialog(EraseDialogModel& model) override;
  void RunChecksumDialog(ChecksumDialogModel& model, BufferState& buffer,
                         MessageSink& messages) override;
  SearchWindows* SearchDialogs() override;
  bool RunBufferEditor(const BufferEditorOpening& opening, BufferEditorHost& host) override;
  PrintDialogRunner& PrintDialog() override;
  bool RunGeneralOptions(GeneralOptionsModel& model, const GeneralOptionsContext& context) override;

 private:
  QtFileDialogRunner& FileDialogRunnerObject();

  // Every lazily built dialog is parented to this window, so the window must outlive this object.
  MainWindow& window_;
  const TextService& texts_;
  std::unique_ptr<QtFileDialogRunner> file_dialogs_;
  // The host is not owned. It stays null until SetFileDialogHost is called.
  FileDialogHost* file_dialog_host_ = nullptr;
  std::unique_ptr<ScanPortsDialog> scan_dialog_;
  // The window is held as a QWidget but built as the key-handling scanning widget. It has no Qt
  // parent, so this pointer alone owns it.
  std::unique_ptr<QWidget> scanning_window_;
  // While this is empty, Cancel, Escape and Pause do nothing.
  std::function<void()> scan_cancel_;
  std::unique_ptr<LogicalSetupDialog> logical_dialog_;
  std::unique_ptr<PhysicalSetupDialog> physical_dialog_;
  std::unique_ptr<AdvancedOptionsDialog> advanced_dialog_;
  std::unique_ptr<SelectEpromDialog> eprom_dialog_;
  // The index is static_cast<int>(model.Kind()).
  std::unique_ptr<BlockDialog> block_dialogs_[4];  // fill, copy, move, swap
  std::unique_ptr<EraseDialog> erase_dialog_;
  std::unique_ptr<ChecksumForm> checksum_form_;
  std::unique_ptr<QtSearchWindows> search_windows_;
  std::unique_ptr<BufferForm> buffer_form_;
  std::unique_ptr<PrintForm> print_form_;
  std::unique_ptr<GeneralOptionsDialog> options_dialog_;
};

}  // namespace ks::ui
