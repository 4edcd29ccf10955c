#pragma once

#include <QString>
#include <QToolButton>

namespace ks::ui {

// The reset switch of the tool bar and the editor ("TSimResetSpeedButton"):
// a button face with a switch symbol, a lamp (red while the reset is on)
// and its text along the bottom.
class ResetSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit ResetSpeedButton(QWidget* parent = nullptr);
  void SetResetText(const QString& text);
  void SetResetOn(bool on);
  bool ResetOn() const { return on_; }
  QSize sizeHint() const override { return {48, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool on_ = false;
};

}  // namespace ks::ui
