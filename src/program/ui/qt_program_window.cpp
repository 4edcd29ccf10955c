#include "program/ui/qt_program_window.hpp"

#include "files/ui/file_dialog_runner.hpp"
#include "hw/ui/scan_ports_dialog.hpp"
#include "shell/ui/main_window.hpp"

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

MenuWindows& QtProgramWindow::MenuSide() {
  return window_;
}

}  // namespace ks::ui
