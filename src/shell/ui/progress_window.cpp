/*
 * A non-modal dialog showing ProgressCore's state: two text lines, three named pointer values, a
 * percentage gauge and a Cancel button. The constructor registers it with the core through
 * SetView, and the core then drives it through the ProgressView calls. The button, the keys,
 * reject and a refused close ask the core to stop through UserChcePrerusitCinnost instead of
 * closing the window, and the timer only forwards its ticks to the core.
 */
#include "shell/ui/progress_window.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "shell/ui/main_window.hpp"

namespace ks::ui {
ProgressWindow::ProgressWindow(ProgressCore& core, MainWindow* main)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      core_(core),
      main_(main) {
  setObjectName("InfoForm");
  setModal(false);
  auto* col = new QVBoxLayout(this);
  line1_ = new QLabel(this);
  line1_->setObjectName("Line1");
  line1_->setAlignment(Qt::AlignCenter);
  line2_ = new QLabel(this);
  line2_->setObjectName("Line2");
  line2_->setAlignment(Qt::AlignCenter);
  col->addWidget(line1_);
  col->addWidget(line2_);
  auto* grid = new QGridLayout;
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  for (int i = 0; i < 3; ++i) {
    names_[i] = new QLabel(this);
    names_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Six zeros give the value labels a starting width before the core sets them.
    values_[i] = new QLabel("000000", this);
    values_[i]->setObjectName(QString("Pointer%1").arg(i + 1));
    values_[i]->setFont(mono);
    grid->addWidget(names_[i], i, 0);
    grid->addWidget(values_[i], i, 1);
  }
  col->addLayout(grid);
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("PriebehGauge");
  gauge_->setRange(0, 100);
  col->addWidget(gauge_);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName("btnCancel");
  col->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] { core_.UserChcePrerusitCinnost(); });
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { core_.TimerTick(); });
  setMinimumWidth(320);
  // Registered last, once every widget that the view calls touch exists.
  core_.SetView(this);
}

void ProgressWindow::ShowWindow() {
  show();
  raise();
  activateWindow();
}

void ProgressWindow::HideWindow() {
  // The keyboard goes back to the main window it came from; left alone it
  // stays with no window, and the main window's shortcuts are dead until
  // the user clicks it.
  const bool had_keyboard = isActiveWindow();
  hide();
  // Only when this window had the keyboard, so hiding it while another window is active does not
  // pull the main window forward.
  if (had_keyboard && main_ != nullptr && main_->isVisible()) main_->activateWindow();
}

void ProgressWindow::SetCaption(std::string_view, std::string_view caption_line) {
  setWindowTitle(FromCore(caption_line));
}

void ProgressWindow::SetLines(std::string_view first, std::string_view second) {
  line1_->setText(FromCore(first));
  line2_->setText(FromCore(second));
}

void ProgressWindow::SetPointerLabel(int n, std::string_view text) {
  // n runs from 1 to 3 and indexes the arrays without a check.
  names_[n - 1]->setText(FromCore(text));
}

void ProgressWindow::SetPointerValue(int n, std::string_view text) {
  values_[n - 1]->setText(FromCore(text));
}

void ProgressWindow::SetGauge(int percent, bool show_text) {
  gauge_->setValue(percent);
  gauge_->setTextVisible(show_text);
}

void ProgressWindow::SetCancelButton(std::string_view caption) {
  cancel_->setText(FromCore(caption));
  cancel_->setEnabled(true);
  cancel_->setDefault(true);
  // The focus keeps key presses in this window, where keyPressEvent turns Enter, Escape and Space
  // into a cancel request.
  cancel_->setFocus();
}

void ProgressWindow::StartTimer(int interval_ms) {
  timer_->start(interval_ms);
}

void ProgressWindow::StopTimer() {
  timer_->stop();
}

void ProgressWindow::EnableMainWindow(bool enabled) {
  // The window's content and menu, not the window itself: disabling it would
  // also disable this window, its child.
  if (main_ != nullptr) main_->EnableWindow(enabled);
}

void ProgressWindow::RaiseMainWindow() {
  if (main_ == nullptr) return;
  main_->show();
  main_->raise();
  main_->activateWindow();
}

std::string ProgressWindow::ApplicationTitle() const {
  return main_ != nullptr ? main_->AppTitle() : std::string();
}

void ProgressWindow::SetApplicationTitle(std::string_view title) {
  if (main_ != nullptr) main_->SetApplicationTitle(title);
}

void ProgressWindow::Repaint() {
  update();
}

void ProgressWindow::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
      // Each of these keys asks the core to cancel; accepting the event skips QDialog's own
      // handling of Enter and Escape.
      core_.UserChcePrerusitCinnost();
      e->accept();
      return;
    default: QDialog::keyPressEvent(e);
  }
}

// QDialog's reject would hide the window; here it only asks the core to stop.
void ProgressWindow::reject() {
  core_.UserChcePrerusitCinnost();
}

void ProgressWindow::closeEvent(QCloseEvent* e) {
  // While the core refuses, a close request becomes a cancel request and the window stays open.
  if (!core_.CanClose()) {
    core_.UserChcePrerusitCinnost();
    e->ignore();
    return;
  }
  e->accept();
}

}  // namespace ks::ui
