/*
 * Lets the style draw only the tool-button frame, then paints the face itself: the text along the
 * bottom, a switch symbol above it and a lamp to its left.
 */
#include "common/ui/reset_speed_button.hpp"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace ks::ui {

ResetSpeedButton::ResetSpeedButton(QWidget* parent) : QToolButton(parent) {
  setObjectName("SimResetSpeedButton");
}

void ResetSpeedButton::SetResetText(const QString& text) {
  text_ = text;
  update();
}

void ResetSpeedButton::SetResetOn(bool on) {
  on_ = on;
  // The state is also kept as the dynamic property Tag, 1 while on and 0 while off.
  setProperty("Tag", on ? 1 : 0);
  update();
}

void ResetSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Text and icon are cleared so the style draws no label under the custom drawing.
  option.text.clear();
  option.icon = QIcon();
  p.drawComplexControl(QStyle::CC_ToolButton, option);
  p.setRenderHint(QPainter::Antialiasing);
  const int cx = width() / 2;
  const QFontMetrics fm = p.fontMetrics();
  const int text_top = height() - fm.height() - 1;
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(QRect(0, text_top, width(), fm.height()), Qt::AlignCenter, text_);
  // The switch: two contacts and a lever, drawn 3 pixels lower while on.
  const int y = text_top - 8;
  const int drop = on_ ? 3 : 0;
  p.drawLine(cx - 2, y, cx + 2, y);
  p.drawLine(cx + 10, y, cx + 14, y);
  p.drawLine(cx + 2, y, cx + 11, y - 6 + drop);
  p.setBrush(on_ ? QColor(Qt::red) : QColor(0x80, 0x80, 0x80));
  // The lamp is a 10-pixel circle left of centre, its top 8 pixels above the contacts.
  p.drawEllipse(QRect(cx - 15 - 5, y - 8, 10, 10));
}

}  // namespace ks::ui
