#pragma once

#include <string>

#include "common/null_role.hpp"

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

// Languages not plugged in: the program runs on its built-in English texts.
// The English file is still checked (with the trailer check, until the
// language files' full check comes with them); nothing is loaded or
// reported.
class NullLanguages final : public LanguagesRole, public NullRole {
 public:
  bool CheckLanguageFile(const std::string& path, bool test_mode) override {
    return TrailerCheckLanguageFile(path, test_mode);
  }
  void UseLanguageTestNames() override {}
  LanguageLoad LoadLanguages() override { return LanguageLoad::Ok; }
  void OpenLanguageReport() override {}
  void WriteLanguageReport() override {}
  bool ReloadChangedLanguage() override { return false; }
};

}  // namespace ks
