/*
 * Draws an EPROM's DIP pin-out and hosts it in a dialog with a type list. PinoutWindow fills the
 * combo box from the catalogue, each item carrying its type code as data; a change of selection
 * calls ShowType, which passes the type's name and pin names to PinoutPicture::SetPins and resizes
 * the dialog. The picture takes the pins in vector order: the first half down the left side, the
 * second half up the right.
 */
#include "shell/ui/pinout_window.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/eprom_pinout.hpp"

namespace ks::ui {
namespace {

constexpr int kPitch = 20;   // between pins
constexpr int kBodyW = 120;  // package body
constexpr int kLeg = 14;     // pin stub
constexpr int kNameW = 64;   // pin name column
// The body's top edge; the notch and the first pin row are measured from it.
constexpr int kTop = 30;

}  // namespace

PinoutPicture::PinoutPicture(QWidget* parent) : QWidget(parent) {
  setObjectName("PinoutPicture");
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void PinoutPicture::SetPins(const QString& type_name, const std::vector<std::string>& pins) {
  type_name_ = type_name;
  pins_ = pins;
  updateGeometry();
  update();
}

QSize PinoutPicture::sizeHint() const {
  // At least 12 rows, so small packages do not shrink the window: 28 pins give 14 rows, a height
  // of 30 + 280 + 30 = 340 and a width of 2 * (64 + 14) + 120 + 40 = 316.
  const int rows = std::max<int>(static_cast<int>(pins_.size()) / 2, 12);
  return {2 * (kNameW + kLeg) + kBodyW + 40, kTop + rows * kPitch + 30};
}

void PinoutPicture::paintEvent(QPaintEvent*) {
  if (pins_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half the pin count, rounded down.
  const int rows = static_cast<int>(pins_.size()) / 2;
  const int body_x = (width() - kBodyW) / 2;
  const int body_h = rows * kPitch + 10;
  const QRect body(body_x, kTop, kBodyW, body_h);
  p.setPen(QPen(palette().color(QPalette::Text), 1.5));
  p.setBrush(QColor(0x33, 0x33, 0x38));
  p.drawRoundedRect(body, 4, 4);
  // The notch marks the pin-1 end.
  p.setBrush(palette().color(QPalette::Base));
  // Qt counts angles in sixteenths of a degree: 180 degrees from 180 gives the lower half of a
  // 24-pixel circle centred on the body's top edge, filled with the background colour.
  p.drawChord(QRect(body.center().x() - 12, kTop - 12, 24, 24), 180 * 16, 180 * 16);
  QFont name_font = font();
  name_font.setFamily("DejaVu Sans Mono");
  name_font.setStyleHint(QFont::TypeWriter);
  QFont number_font = font();
  number_font.setPointSizeF(font().pointSizeF() * 0.85);
  p.setPen(Qt::white);
  QFont type_font = font();
  type_font.setBold(true);
  p.setFont(type_font);
  p.save();
  // Turned -90 degrees about the body's centre, so the name runs up the body; the text box is
  // body_h long because the axes swap.
  p.translate(body.center());
  p.rotate(-90);
  p.drawText(QRect(-body_h / 2, -12, body_h, 24), Qt::AlignCenter, type_name_);
  p.restore();
  for (int i = 0; i < rows * 2; ++i) {
    const bool left = i < rows;
    // Right-side pins count upward: with 14 rows, pin 15 (i = 14) sits on row 13 at the bottom and
    // pin 28 on row 0.
    const int row = left ? i : rows * 2 - 1 - i;
    // Row centres: kTop, 5 pixels of body padding and half a pitch, so row 0 is at 30 + 5 + 10 =
    // 45.
    const int y = kTop + 5 + row * kPitch + kPitch / 2;
    // Left stubs end at the body's left edge; right stubs start at its right edge.
    const int x0 = left ? body.left() - kLeg : body.right();
    p.setPen(QPen(palette().color(QPalette::Text), 1));
    p.setBrush(QColor(0xC0, 0xC0, 0xC8));
    p.drawRect(QRect(x0, y - 3, kLeg, 6));
    p.setFont(number_font);
    p.setPen(Qt::white);
    // Numbers sit inside the body next to their pin; names go outside, beyond the stub.
    const QRect number =
        left ? QRect(body.left() + 3, y - 8, 22, 16) : QRect(body.right() - 25, y - 8, 22, 16);
    p.drawText(number, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
               QString::number(i + 1));
    p.setFont(name_font);
    p.setPen(palette().color(QPalette::Text));
    const QRect name =
        left ? QRect(x0 - kNameW - 4, y - 9, kNameW, 18) : QRect(x0 + kLeg + 4, y - 9, kNameW, 18);
    p.drawText(name, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
               FromCore(pins_[static_cast<std::size_t>(i)]));
  }
}

PinoutWindow::PinoutWindow(int eprom_code, QWidget* parent) : QDialog(parent) {
  setObjectName("PinoutWindow");
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  types_ = new QComboBox(this);
  types_->setObjectName("PinoutTypes");
  // Size order, as the configuration dialogs list the types.
  for (int position = 0; position < kEpromTypeCount; ++position) {
    const int code = PositionToType(position);
    const EpromInfo* e = FindEprom(code);
    // The item data is the type code that findData and ShowType use; the text shows the name and
    // pin count.
    types_->addItem(QString("%1  (%2 pins)").arg(FromCore(e->Name)).arg(e->Pins), code);
  }
  auto* label = new QLabel("EPROM:", this);
  label->setBuddy(types_);
  row->addWidget(label);
  row->addWidget(types_, 1);
  column->addLayout(row);
  picture_ = new PinoutPicture(this);
  column->addWidget(picture_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  connect(types_, &QComboBox::currentIndexChanged, this,
          [this](int index) { ShowType(types_->itemData(index).toInt()); });
  // Codes that ValidEpromCode rejects, such as -1, fall back to code 0.
  const int first = ValidEpromCode(eprom_code) ? eprom_code : 0;
  types_->setCurrentIndex(types_->findData(first));
  // Called directly too, since setCurrentIndex emits no change signal when the index is already
  // current.
  ShowType(first);
}

void PinoutWindow::ShowType(int code) {
  const EpromInfo* e = FindEprom(code);
  // An unknown code leaves the previous picture in place.
  if (e == nullptr) return;
  picture_->SetPins(FromCore(e->Name), EpromPinNames(code));
  // The picture's size hint follows the pin count, so the dialog is resized to it.
  adjustSize();
}

}  // namespace ks::ui
