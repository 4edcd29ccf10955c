/*
 * Keeps the whole text in full_ and the tooltip, and recomputes a middle-elided copy whenever the
 * text or the width changes. The size hints ask for only eight average characters and no minimum
 * width, so the layout alone decides the width.
 */
#include "shell/ui/elided_label.hpp"

#include <QFontMetrics>
#include <QResizeEvent>

namespace ks::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  Elide();
}

QSize ElidedLabel::sizeHint() const {
  // The text never asks for room: a long path would widen the whole column.
  return {fontMetrics().averageCharWidth() * 8, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::Elide() {
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width());
  // Compared first, so an unchanged result causes no setText and no extra relayout.
  if (shown != text()) setText(shown);
}

}  // namespace ks::ui
