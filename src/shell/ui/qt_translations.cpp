/*
 * Loads Qt's own "qtbase_" catalogue for the code from Qt's translations path and installs it;
 * empty and English codes, and failed loads, return false without installing anything.
 */
#include "shell/ui/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ks::ui {

bool InstallQtTranslations(QTranslator& translator, const std::string& code) {
  if (code.empty() || code == "en") return false;
  const QString name = "qtbase_" + QString::fromStdString(code);
  if (!translator.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace ks::ui
