#pragma once

// What the simulator dialogs share: captions, the message box of their
// checks, five-digit hexadecimal sizes.

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <string_view>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"

namespace ks::ui::sim_dialogs {

// A translated caption; the line breaks of a multi-line caption stay, the
// carriage-return marks do not.
inline QString Tr(const TextService& texts, std::string_view english) {
  QString s = FromCore(texts.Translate(english));
  s.remove("\\r");
  s.remove('\r');
  return s;
}

inline void DefaultInform(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, BoxTitle(QString()), text, QMessageBox::Ok, parent);
  box.exec();
}

inline QString Hex5(std::int32_t v) {
  return QString("%1").arg(v, 5, 16, QChar('0')).toUpper();
}

}  // namespace ks::ui::sim_dialogs
