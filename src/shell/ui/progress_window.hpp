/*
 * Declares the progress dialog that implements ProgressView for a ProgressCore. It holds the core
 * by reference and the main window by pointer, which it uses to enable, raise and retitle that
 * window. The accessors hand out its widgets, with lines and pointer rows numbered from 1.
 */
#pragma once

#include <QDialog>

#include "shell/progress_state.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ks::ui {

class MainWindow;

// TInfoForm: the progress window of long operations, a view of ProgressCore.
// The Cancel button, Enter, Escape and Space cancel; the window stays until
// the operation calls CloseProgress.
class ProgressWindow : public QDialog, public ProgressView {
  Q_OBJECT
 public:
  ProgressWindow(ProgressCore& core, MainWindow* main);

  // --- ProgressView
  void ShowWindow() override;
  void HideWindow() override;
  void SetCaption(std::string_view caption, std::string_view caption_line) override;
  void SetLines(std::string_view first, std::string_view second) override;
  void SetPointerLabel(int n, std::string_view text) override;
  void SetPointerValue(int n, std::string_view text) override;
  void SetGauge(int percent, bool show_text) override;
  void SetCancelButton(std::string_view caption) override;
  void StartTimer(int interval_ms) override;
  void StopTimer() override;
  void EnableMainWindow(bool enabled) override;
  void RaiseMainWindow() override;
  std::string ApplicationTitle() const override;
  void SetApplicationTitle(std::string_view title) override;
  void Repaint() override;

  QPushButton* CancelButton() const { return cancel_; }
  QProgressBar* Gauge() const { return gauge_; }
  // Any n other than 1 gives the second line.
  QLabel* Line(int n) const { return n == 1 ? line1_ : line2_; }
  // n runs from 1 to 3 and indexes the three-element arrays without a check.
  QLabel* ValueLabel(int n) const { return values_[n - 1]; }
  QLabel* NameLabel(int n) const { return names_[n - 1]; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // A reference, so the core must outlive the window.
  ProgressCore& core_;
  MainWindow* main_;
  QLabel* line1_ = nullptr;
  QLabel* line2_ = nullptr;
  QLabel* names_[3] = {};
  QLabel* values_[3] = {};
  QProgressBar* gauge_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace ks::ui
