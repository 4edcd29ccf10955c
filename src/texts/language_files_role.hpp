#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "texts/languages.hpp"
#include "texts/languages_role.hpp"

namespace ks {

// The language role over the language files of the program directory: the
// English file's check, the configured language with its fallbacks to
// English, the missing-text report and the reload in language test mode.
class LanguageFilesRole final : public LanguagesRole {
 public:
  struct Context {
    TextService texts;  // shares its state with the program's text service
    std::string version_number;
    // Language files 1 and 2 as configured (read when the language loads).
    std::function<std::pair<std::string, std::string>()> configured_files;
    // Warnings of language test mode.
    Languages::Warn warn;
    std::function<MakerContact()> maker;
    // Date and time for the report.
    std::function<std::pair<std::string, std::string>()> now;
  };
  explicit LanguageFilesRole(Context context);

  bool CheckLanguageFile(const std::string& path, bool test_mode) override;
  void UseLanguageTestNames() override { test_mode_ = true; }
  LanguageLoad LoadLanguages() override;
  void OpenLanguageReport() override;
  void WriteLanguageReport() override;
  bool ReloadChangedLanguage() override;

  // The long text of a label in the current language.
  std::optional<std::string> LongText(std::string_view label) const;

 private:
  Context c_;
  std::string program_dir_;
  bool test_mode_ = false;
  std::unique_ptr<Languages> languages_;
};

}  // namespace ks
