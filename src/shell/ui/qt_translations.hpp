#pragma once

#include <QTranslator>
#include <string>

namespace ks::ui {

// Qt's own texts (the file dialogs' "Look in", "File name", "Open",
// "Cancel", column headers) in the program's language `code` ("de", "fr"):
// loads Qt's translation into `translator` and installs it. False for
// English, or where the system has no translation for the language (Debian:
// qt6-translations-l10n); Qt then stays English.
bool InstallQtTranslations(QTranslator& translator, const std::string& code);

}  // namespace ks::ui
