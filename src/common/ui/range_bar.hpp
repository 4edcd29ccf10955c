#pragma once

#include <QColor>
#include <QWidget>

#include "common/range_bar_values.hpp"

namespace ks::ui {

// TEnhProgress: a frame with up to three ranges of a whole length, each drawn
// as an outlined, filled rectangle over the earlier ones.
class RangeBar : public QWidget {
  Q_OBJECT
 public:
  explicit RangeBar(QWidget* parent = nullptr);

  void SetValues(const RangeBarValues& values);
  const RangeBarValues& Values() const { return values_; }
  // Outline and fill colour and the top and bottom insets of range n (0..2).
  void SetRangeStyle(int n, QColor outline, QColor fill, int inset_top, int inset_bottom);

  // The x span of a range inside a bar `width` pixels wide (after the border),
  // or an empty span when it is not drawn.
  static std::pair<int, int> Span(const RangeBarValues& v, int n, int width);

  QSize sizeHint() const override { return {200, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Style {
    QColor outline, fill;
    int top = 2, bottom = 2;
  };
  RangeBarValues values_;
  Style styles_[3];
};

}  // namespace ks::ui
