/*
 * A frameless, always-on-top splash widget sized to its picture, with the status label laid over
 * the picture's lower part; SetStatus only changes that label's text.
 */
#include "shell/ui/splash_window.hpp"

#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace ks::ui {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashForm");
  picture_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setObjectName("SplashStatus");
  status_->setAlignment(Qt::AlignCenter);
}

bool SplashWindow::SetPicture(const QString& path) {
  QPixmap pixmap;
  if (!pixmap.load(path) || pixmap.isNull()) return false;
  picture_->setPixmap(pixmap);
  picture_->setGeometry(0, 0, pixmap.width(), pixmap.height());
  setFixedSize(pixmap.size());
  const int h = status_->sizeHint().height();
  // The label spans the full width, and its bottom sits 20 pixels above the picture's: a 400-high
  // picture with a 16-high label puts its top at 364.
  status_->setGeometry(0, pixmap.height() - 20 - h, pixmap.width(), h);
  // Centred on the screen that the widget is on.
  if (auto* screen = this->screen()) move(screen->geometry().center() - rect().center());
  return true;
}

void SplashWindow::SetStatus(const QString& text) {
  status_->setText(text);
}

}  // namespace ks::ui
