#pragma once

#include <string>

namespace ks {

// Outcome of loading the configured language.
enum class LanguageLoad {
  Ok,
  FellBackToEnglish,  // the language message is shown, the program goes on in English
  Failed,             // the English texts could not be loaded: the program ends
};

// The language files.
class LanguagesRole {
 public:
  virtual ~LanguagesRole() = default;
  // The English file's check; false ends the start.
  virtual bool CheckLanguageFile(const std::string& path, bool test_mode) = 0;
  virtual void UseLanguageTestNames() = 0;
  // Resolves, checks and loads the configured language (falling back to
  // English where it cannot be used).
  virtual LanguageLoad LoadLanguages() = 0;
  virtual void OpenLanguageReport() = 0;
  virtual void WriteLanguageReport() = 0;
  // Language test mode: reloads language file 2 when its date changed.
  virtual bool ReloadChangedLanguage() = 0;
};

// The English file passes the file trailer check; in language test mode it
// only has to exist.
bool TrailerCheckLanguageFile(const std::string& path, bool test_mode);

}  // namespace ks
