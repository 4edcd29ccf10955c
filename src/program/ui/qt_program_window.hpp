#pragma once

#include <QWidget>
#include <memory>

#include "program/program_window.hpp"

namespace ks {
class TextService;
}

namespace ks::ui {

class MainWindow;
class QtFileDialogRunner;
class ScanPortsDialog;

// The Qt main window and the Qt forms of the Load, Save and "Scan on
// port(s)" dialogs, built on first use as children of the window.
class QtProgramWindow final : public ProgramWindow {
 public:
  QtProgramWindow(MainWindow& window, const TextService& texts);
  ~QtProgramWindow() override;

  View& MainView() override;
  void ShowAndRaise() override;
  void SetResetButtonState(bool on) override;
  void ShowScanningWindow(bool visible) override;
  FileDialogRunner& FileDialogs() override;
  SegmentPrompt& SegmentQuestion() override;
  ScanPortsRunner& PortDialog() override;
  MenuWindows& MenuSide() override;

 private:
  QtFileDialogRunner& FileDialogRunnerObject();

  MainWindow& window_;
  const TextService& texts_;
  std::unique_ptr<QtFileDialogRunner> file_dialogs_;
  std::unique_ptr<ScanPortsDialog> scan_dialog_;
  std::unique_ptr<QWidget> scanning_window_;
};

}  // namespace ks::ui
