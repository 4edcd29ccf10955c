#pragma once

#include <QWidget>

class QLabel;

namespace ks::ui {

// The splash window: the picture at its own size, the application title,
// and a status label 20 pixels above the bottom.
class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);
  // False when the picture does not load.
  bool SetPicture(const QString& path);
  void SetStatus(const QString& text);

 private:
  QLabel* picture_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace ks::ui
