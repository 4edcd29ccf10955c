#pragma once

// The help context of a window: F1 anywhere in it opens the help there
// (the main window's filter reads it). A window without one leaves F1 to
// its own keys.

#include <QVariant>
#include <QWidget>

namespace ks::ui {

inline constexpr const char* kHelpContextProperty = "ksHelpContext";

inline void SetHelpContext(QWidget* window, int context) {
  window->setProperty(kHelpContextProperty, context);
}

// The context of the window `widget` sits in, or 0.
inline int HelpContextOf(const QWidget* widget) {
  if (widget == nullptr) return 0;
  const QVariant v = widget->window()->property(kHelpContextProperty);
  return v.isValid() ? v.toInt() : 0;
}

}  // namespace ks::ui
