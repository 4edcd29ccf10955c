#pragma once

#include <QMainWindow>

class QPlainTextEdit;

namespace ks::ui {

// The program's main window: menu bar, simulator panel area, address
// information and the log pane.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  QPlainTextEdit* LogPane() const { return log_; }

 private:
  QPlainTextEdit* log_ = nullptr;
};

}  // namespace ks::ui
