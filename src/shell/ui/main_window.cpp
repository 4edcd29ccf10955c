#include "shell/ui/main_window.hpp"

#include <QAction>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/version.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  TextService texts;
  auto* file_menu = menuBar()->addMenu(QString::fromStdString(texts.Translate("&File")));
  auto* exit = file_menu->addAction(QString::fromStdString(texts.Translate("Exit with&out save...")));
  exit->setObjectName("ExitWithoutSave");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  auto* central = new QSplitter(Qt::Vertical, this);
  auto* panels = new QWidget(central);
  panels->setObjectName("SimPanels");
  log_ = new QPlainTextEdit(central);
  log_->setObjectName("LogText");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(9);
  log_->setFont(mono);
  central->addWidget(panels);
  central->addWidget(log_);
  setCentralWidget(central);
  statusBar();

  setWindowTitle(QStringLiteral("KESTRO SIM ") + QString::fromLatin1(ProgramVersion));
  resize(640, 480);
}

}  // namespace ks::ui
