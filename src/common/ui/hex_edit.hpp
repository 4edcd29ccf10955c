#pragma once

#include <QLineEdit>
#include <cstdint>

#include "common/hex_edit_value.hpp"

namespace ks::ui {

// The numeric edit field ("THexEdit"): a line edit that accepts a key, a
// paste, a cut or a deletion only when the text it would leave is valid
// (digits of the base, within the limits), shows its value in the base with
// a fixed number of digits, selects its text on entry and clamps and
// re-displays the value when it is left.
class HexEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit HexEdit(QWidget* parent = nullptr);

  void SetBase(NumBase base);
  void SetLimits(std::int64_t min_value, std::int64_t max_value);
  void SetValidate(bool on);
  void SetMaxDigits(int digits);
  const HexEditValue& Rules() const { return rules_; }

  // The shown text parsed in the base.
  std::int64_t Value() const;
  // Clamped to the limits (when validating) and shown.
  void SetValue(std::int64_t value);

 signals:
  // The field was left after its value was clamped and shown again.
  void ValueCommitted(qint64 value);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Redisplay();

  HexEditValue rules_;
};

}  // namespace ks::ui
