#include "program/ui/qt_program_window.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "files/ui/file_dialog_runner.hpp"
#include "hw/ui/scan_ports_dialog.hpp"
#include "shell/ui/main_window.hpp"
#include "texts/text_service.hpp"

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

void QtProgramWindow::ShowScanningWindow(bool visible) {
  if (!visible) {
    if (scanning_window_) scanning_window_->hide();
    return;
  }
  if (!scanning_window_) {
    // A small tool window of its own: the main window is not shown yet at
    // start-up.
    const QString caption = FromCore(texts_.Translate("Scanning ports for simulators..."));
    scanning_window_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    scanning_window_->setObjectName("scanningWindow");
    scanning_window_->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(scanning_window_.get());
    auto* label = new QLabel(caption, scanning_window_.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->setContentsMargins(24, 16, 24, 16);
    scanning_window_->adjustSize();
  }
  scanning_window_->show();
  scanning_window_->raise();
  // The scan runs on this thread: paint the window now, before it starts.
  scanning_window_->repaint();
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
