#pragma once

#include "texts/language_catalogue.hpp"

class QWidget;

namespace ks::ui {

// Makes the current language's characters show in `window` and in every
// control of it. Linux fonts are Unicode and the texts are UTF-8 by the time
// they reach a widget, so the language's character set comes down to the
// font: the application font keeps its family and gets, as its fallback, a
// family that has the glyphs of the language's script (Cyrillic, Hangul,
// Japanese; Latin for the western and central European sets). The set last
// applied is remembered, and nothing is done while it does not change.
void ApplyLanguageCharset(QWidget* window, const LanguageRecord& language);

}  // namespace ks::ui
