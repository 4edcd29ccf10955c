#include "common/ui/hex_edit.hpp"

#include <QFocusEvent>
#include <QTimer>
#include <QValidator>

#include "common/ui/qt_text.hpp"

namespace ks::ui {
namespace {

// Every change of the text (typing, paste, cut, Delete, Backspace) passes
// here before it is made: typed letters become upper case, and a text the
// rules refuse leaves the field as it was.
class RulesValidator final : public QValidator {
 public:
  RulesValidator(const HexEditValue& rules, QObject* parent) : QValidator(parent), rules_(rules) {}
  State validate(QString& input, int& pos) const override {
    (void)pos;
    input = input.toUpper();
    return rules_.Accepts(ToCore(input)) ? Acceptable : Invalid;
  }

 private:
  const HexEditValue& rules_;
};

}  // namespace

HexEdit::HexEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new RulesValidator(rules_, this));
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  setFont(mono);
  Redisplay();
}

void HexEdit::SetBase(NumBase base) {
  const std::int64_t v = Value();
  rules_.base = base;
  SetValue(v);
}

void HexEdit::SetLimits(std::int64_t min_value, std::int64_t max_value) {
  const std::int64_t v = Value();
  rules_.min_value = min_value;
  rules_.max_value = max_value;
  SetValue(v);
}

void HexEdit::SetValidate(bool on) {
  const std::int64_t v = Value();
  rules_.validate = on;
  SetValue(v);
}

void HexEdit::SetMaxDigits(int digits) {
  const std::int64_t v = Value();
  rules_.max_length = digits;
  SetValue(v);
}

std::int64_t HexEdit::Value() const {
  return rules_.Parse(ToCore(text()));
}

void HexEdit::SetValue(std::int64_t value) {
  // The validator would refuse a text beyond the limits; the clamped value
  // never is.
  const QString shown = FromCore(rules_.Display(rules_.Clamp(value)));
  if (shown != text()) setText(shown);
}

void HexEdit::Redisplay() {
  SetValue(Value());
}

void HexEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // After the click that gave the focus has placed the cursor.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

void HexEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Redisplay();
  emit ValueCommitted(Value());
}

}  // namespace ks::ui
