#pragma once

#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;

namespace ks::ui {

// Draws a DIP package with its pins numbered and named: pin 1 at the top
// left, the numbers going down the left side and up the right side.
class PinoutPicture : public QWidget {
  Q_OBJECT
 public:
  explicit PinoutPicture(QWidget* parent = nullptr);
  void SetPins(const QString& type_name, const std::vector<std::string>& pins);
  int PinCount() const { return static_cast<int>(pins_.size()); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString type_name_;
  std::vector<std::string> pins_;
};

// The EPROM pin-out window: the pin-out of a catalogue type, the active
// logical simulator's first; the list chooses another.
class PinoutWindow : public QDialog {
  Q_OBJECT
 public:
  // `eprom_code`: the catalogue code to show first; -1 shows the first type.
  explicit PinoutWindow(int eprom_code, QWidget* parent = nullptr);
  PinoutPicture* Picture() const { return picture_; }
  QComboBox* Types() const { return types_; }

 private:
  void ShowType(int code);

  QComboBox* types_ = nullptr;
  PinoutPicture* picture_ = nullptr;
};

}  // namespace ks::ui
