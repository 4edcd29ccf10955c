/*
 * Adapts the Languages class to the LanguagesRole interface the program start uses.
 * CheckLanguageFile has to run first, because it records the program directory that LoadLanguages
 * later hands to Languages. Each LoadLanguages call builds a new Languages object over the shared
 * TextService and replaces the previous one. Until then, the report, reload and LongText calls do
 * nothing or return nothing.
 */
#include "texts/language_files_role.hpp"

#include <filesystem>

#include "common/strings.hpp"

namespace ks {

LanguageFilesRole::LanguageFilesRole(Context context) : c_(std::move(context)) {}

bool LanguageFilesRole::CheckLanguageFile(const std::string& path, bool test_mode) {
  // `path` is the English file in the program directory (with the test
  // extension in language test mode).
  program_dir_ = std::filesystem::path(path).parent_path().string();
  // Test mode only ever switches on: a false argument never undoes an earlier UseLanguageTestNames
  // call or an earlier true argument.
  test_mode_ = test_mode_ || test_mode;
  return ks::CheckLanguageFile({program_dir_, test_mode_, c_.version_number}, kEnglishLongTexts,
                               kAnsiLanguageFiles);
}

LanguageLoad LanguageFilesRole::LoadLanguages() {
  Languages::Settings settings;
  settings.program_dir = program_dir_;
  settings.test_mode = test_mode_;
  settings.version_number = c_.version_number;
  // Without a configured_files callback, both names stay at the Settings defaults: the English
  // long-text file and an empty file 2.
  if (c_.configured_files) std::tie(settings.file1, settings.file2) = c_.configured_files();
  settings.file1 = std::string(TrimBlanks(settings.file1));
  settings.file2 = std::string(TrimBlanks(settings.file2));
  if (test_mode_) {
    // Language test mode works on the translator's "tst" files.
    for (std::string* name : {&settings.file1, &settings.file2})
      if (!name->empty()) *name = std::filesystem::path(*name).replace_extension("tst").string();
  }
  languages_ = std::make_unique<Languages>(c_.texts, std::move(settings), c_.warn);
  Languages& l = *languages_;
  bool fell_back = false;
  auto fall_back = [&] {
    l.UseEnglish();
    fell_back = true;
  };
  // On false, ResolveLanguage has already left English selected, so only the flag needs setting
  // here.
  if (!l.ResolveLanguage()) fell_back = true;
  const LanguageCheckContext ctx = l.CheckContext();
  const LanguageRecord language = c_.texts.Language();
  // Both language files of a translation must pass the check. If either fails, the whole language
  // is dropped, not only the failing file.
  if (!language.IsEnglish() &&
      (!ks::CheckLanguageFile(ctx, l.Current().file1, language.file_format, language.code_page) ||
       !ks::CheckLanguageFile(ctx, l.Current().file2, language.file_format, language.code_page)))
    fall_back();
  // A load that fails in test mode has shown its own warning naming the line.
  bool quiet = false;
  if (!c_.texts.Language().IsEnglish() && !l.LoadShortTexts()) {
    fall_back();
    // In test mode the failed load has already warned, so quiet keeps the caller from showing the
    // language message a second time.
    quiet = test_mode_;
  }
  switch (l.LoadLongTexts()) {
    case -1: return LanguageLoad::Failed;
    // -2 means the English long texts loaded but the translation's did not. The code switches to
    // English and loads again, and only a failure of that English reload ends with Failed.
    case -2:
      if (!c_.texts.Language().IsEnglish()) {
        fall_back();
        quiet = test_mode_;
        if (l.LoadLongTexts() == -1) return LanguageLoad::Failed;
      }
      break;
    default: break;
  }
  // A quiet fallback reports Ok, so the program runs in English without the general language
  // message.
  if (!fell_back || quiet) return LanguageLoad::Ok;
  return LanguageLoad::FellBackToEnglish;
}

void LanguageFilesRole::OpenLanguageReport() {
  if (languages_) languages_->OpenLanguageReport();
}

void LanguageFilesRole::WriteLanguageReport() {
  if (!languages_ || c_.texts.Language().IsEnglish()) return;
  // Without a clock callback, the report gets empty date and time strings.
  const auto [date, time] = c_.now ? c_.now() : std::pair<std::string, std::string>{};
  if (!languages_->WriteLanguageReport(date, time, c_.maker ? c_.maker() : MakerContact{}) &&
      c_.warn)
    c_.warn("The language report " + languages_->ReportPath() + " could not be written.");
}

bool LanguageFilesRole::ReloadChangedLanguage() {
  // Reloading applies only in language test mode with a translation loaded.
  if (!languages_ || !test_mode_ || c_.texts.Language().IsEnglish()) return false;
  // The result is true only when file 2 was newer than at its last load and parsed without error.
  return languages_->LoadShortTexts() && languages_->Reloaded();
}

std::optional<std::string> LanguageFilesRole::LongText(std::string_view label) const {
  if (!languages_) return std::nullopt;
  return languages_->LongText(label);
}

}  // namespace ks
