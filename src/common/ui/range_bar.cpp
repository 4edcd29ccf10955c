/*
 * Paints a frame in the base colour, outlined in range 0's outline colour, then each of the three
 * ranges as an outlined, filled rectangle scaled from the whole length to the inner width. Later
 * ranges are drawn over earlier ones.
 */
#include "common/ui/range_bar.hpp"

#include <QPainter>
#include <cmath>

namespace ks::ui {

namespace {
constexpr int kBorder = 1;
}

RangeBar::RangeBar(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(12);
  // The insets grow with the range number, so each later range is drawn thinner and the earlier
  // ones stay visible above and below it.
  SetRangeStyle(0, QColor(0, 110, 0), QColor(120, 210, 120), 1, 1);
  SetRangeStyle(1, QColor(0, 0, 150), QColor(120, 150, 230), 3, 3);
  SetRangeStyle(2, QColor(150, 0, 0), QColor(235, 120, 120), 5, 5);
}

void RangeBar::SetValues(const RangeBarValues& values) {
  if (values == values_) return;
  values_ = values;
  update();
}

void RangeBar::SetRangeStyle(int n, QColor outline, QColor fill, int inset_top, int inset_bottom) {
  styles_[n] = {outline, fill, inset_top, inset_bottom};
  update();
}

std::pair<int, int> RangeBar::Span(const RangeBarValues& v, int n, int width) {
  // A zero whole would divide by zero; the empty span {0, -1} makes paintEvent skip the range.
  if (v.whole == 0 || v.end[n] < v.begin[n]) return {0, -1};
  const double scale = static_cast<double>(width) / v.whole;
  // Ends round to the nearest pixel: whole 1000, width 198, begin 250 and end 500 give x 50 and
  // 99.
  return {static_cast<int>(std::lround(v.begin[n] * scale)),
          static_cast<int>(std::lround(v.end[n] * scale))};
}

void RangeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(styles_[0].outline);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int width = this->width() - 2 * kBorder;
  for (int n = 0; n < 3; ++n) {
    const auto [x1, x2] = Span(values_, n, width);
    if (x2 < x1) continue;
    const QRect r(QPoint(kBorder + x1, kBorder + styles_[n].top),
                  QPoint(kBorder + x2, height() - kBorder - styles_[n].bottom - 1));
    p.setPen(styles_[n].outline);
    p.setBrush(styles_[n].fill);
    p.drawRect(r);
  }
}

}  // namespace ks::ui
