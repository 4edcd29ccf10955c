#pragma once

#include <QString>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// An English text of the program in the current language, for a widget.
inline QString Tr(const TextService& texts, const char* english) {
  return FromCore(texts.Translate(english));
}

}  // namespace ks::ui
