#include "program/ui/qt_program_window.hpp"

#include "files/ui/file_dialog_runner.hpp"
#include "hw/ui/scan_ports_dialog.hpp"
#include "shell/ui/main_window.hpp"
#include "sim/ui/sim_dialogs.hpp"

namespace ks::ui {

QtProgramWindow::QtProgramWindow(MainWindow& window, const TextService& texts)
    : window_(window), texts_(texts) {}

QtProgramWindow::~QtProgramWindow() = default;

View& QtProgramWindow::MainView() {
  return window_;
}

void QtProgramWindow::ShowAndRaise() {
  window_.show();
  window_.raise();
}

void QtProgramWindow::SetResetButtonState(bool on) {
  window_.SetResetButtonState(on);
}

QtFileDialogRunner& QtProgramWindow::FileDialogRunnerObject() {
  if (!file_dialogs_) file_dialogs_ = std::make_unique<QtFileDialogRunner>(&window_, texts_);
  return *file_dialogs_;
}

FileDialogRunner& QtProgramWindow::FileDialogs() {
  return FileDialogRunnerObject();
}
SegmentPrompt& QtProgramWindow::SegmentQuestion() {
  return FileDialogRunnerObject();
}

ScanPortsRunner& QtProgramWindow::PortDialog() {
  if (!scan_dialog_) scan_dialog_ = std::make_unique<ScanPortsDialog>(texts_, &window_);
  return *scan_dialog_;
}

void QtProgramWindow::ShowSimPanels(const SimulatorState& sims) {
  window_.ShowSimPanels(sims);
}

void QtProgramWindow::SetPanelEvents(SimPanelEvents* events) {
  window_.SetPanelEvents(events);
}

bool QtProgramWindow::RunLogicalSetup(LogicalSetupModel& model, SimulatorState& sims,
                                      LogicalSetupHost& host) {
  if (!logical_dialog_) logical_dialog_ = std::make_unique<LogicalSetupDialog>(texts_, &window_);
  return logical_dialog_->Run(model, sims, host);
}

bool QtProgramWindow::RunPhysicalSetup(PhysicalSetupModel& model,
                                       std::function<fsimtype()> rescan) {
  if (!physical_dialog_) physical_dialog_ = std::make_unique<PhysicalSetupDialog>(texts_, &window_);
  return physical_dialog_->Run(model, std::move(rescan));
}

bool QtProgramWindow::RunAdvancedOptions(AdvancedOptionsModel& model, int lsim,
                                         const logsimtype& record) {
  if (!advanced_dialog_)
    advanced_dialog_ = std::make_unique<AdvancedOptionsDialog>(texts_, &window_);
  return advanced_dialog_->Run(model, lsim, record);
}

int QtProgramWindow::RunSelectEprom(int lsim, const logsimtype& record, std::int32_t memory) {
  if (!eprom_dialog_) eprom_dialog_ = std::make_unique<SelectEpromDialog>(texts_, &window_);
  // Its bottom right corner at the panel's "Select EPROM" button's.
  QPoint anchor;
  if (LogicalPanel* panel = window_.SimPanel(lsim))
    anchor = panel->SelectEpromButton()->mapToGlobal(
        QPoint(panel->SelectEpromButton()->width(), panel->SelectEpromButton()->height()));
  return eprom_dialog_->Run(record, memory, anchor);
}

}  // namespace ks::ui
