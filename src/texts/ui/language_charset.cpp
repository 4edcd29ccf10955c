#include "texts/ui/language_charset.hpp"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

namespace ks::ui {
namespace {

QFontDatabase::WritingSystem ScriptOf(int character_set) {
  switch (character_set) {
    case 204: return QFontDatabase::Cyrillic;
    case 129: return QFontDatabase::Korean;
    case 128: return QFontDatabase::Japanese;
    default: return QFontDatabase::Latin;  // 0 (western) and 238 (central European)
  }
}

// A family with the script's glyphs: the current one when it has them,
// otherwise the first sans-serif family that has them.
QString FamilyFor(const QString& current, QFontDatabase::WritingSystem script) {
  const QStringList families = QFontDatabase::families(script);
  if (families.contains(current)) return current;
  for (const QString& family : families)
    if (!QFontDatabase::isFixedPitch(family) && family.contains("Sans")) return family;
  return families.isEmpty() ? QString() : families.front();
}

int applied_character_set = 0;

}  // namespace

void ApplyLanguageCharset(QWidget* window, const LanguageRecord& language) {
  if (language.charset == applied_character_set) return;
  applied_character_set = language.charset;
  const QFontDatabase::WritingSystem script = ScriptOf(language.charset);
  auto with_fallback = [script](QFont font) {
    const QString own = font.family();
    const QString family = FamilyFor(own, script);
    QStringList families{own};
    if (!family.isEmpty() && family != own) families << family;
    font.setFamilies(families);
    return font;
  };
  // The application font reaches every window and control that keeps the
  // default font; controls with a font of their own (bold captions, the
  // fixed-pitch log) keep their family and get the fallback.
  QApplication::setFont(with_fallback(QApplication::font()));
  if (window == nullptr) return;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->testAttribute(Qt::WA_SetFont)) w->setFont(with_fallback(w->font()));
}

}  // namespace ks::ui
