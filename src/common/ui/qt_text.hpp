#pragma once

// Strings between the core and the Qt views. The core keeps texts, file
// names included, as bytes in the locale's encoding (UTF-8 here); every view
// converts them through these two functions and nothing else.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace ks::ui {

inline QString FromCore(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToCore(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// A message box's window title: an empty caption stays blank, where the
// window system would otherwise put the program's name.
inline QString BoxTitle(const QString& caption) {
  return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

}  // namespace ks::ui
