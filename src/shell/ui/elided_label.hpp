#pragma once

#include <QLabel>

namespace ks::ui {

// A one-line label for long texts such as file paths: it takes the width its
// layout gives it and no more, shows the text shortened in the middle when
// it does not fit, and keeps the whole text in its tooltip.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString full_;
};

}  // namespace ks::ui
