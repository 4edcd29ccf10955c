#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "texts/language_file.hpp"
#include "texts/text_service.hpp"

namespace ks {

inline constexpr const char* kEnglishLongTexts = "siml_en.msg";
inline constexpr const char* kLongTextPattern = "simwl_??.msg";
inline constexpr const char* kShortTextPattern = "simws_??.msg";

// The manufacturer's contact data written into the report of an ANSI-form
// language.
struct MakerContact {
  std::string address;  // "<BR>" separates lines
  std::string phone, fax, email, web;
};

// The language files of the program directory: which language is in use,
// its short-text table (held by the TextService), its long texts and the
// report of the texts it lacks.
class Languages {
 public:
  struct Settings {
    std::string program_dir;
    std::string file1 = kEnglishLongTexts;  // long texts
    std::string file2;                      // short-text translations
    bool test_mode = false;
    std::string version_number;
    std::string program_name = "KESTROSIM";
  };
  using Warn = std::function<void(const std::string&)>;

  Languages(TextService& texts, Settings settings, Warn warn = {});

  const Settings& Current() const { return settings_; }
  LanguageCheckContext CheckContext() const;

  // Chooses the language from the two file names; false leaves English.
  bool ResolveLanguage();
  // Back to English: long texts from the English file, no table.
  void UseEnglish();
  // Loads the short-text table; in test mode again only when the file changed.
  bool LoadShortTexts();
  bool Reloaded() const { return reloaded_; }
  // -1: the English long texts are unusable; -2: the translation's are; 0: ok.
  int LoadLongTexts();
  // The long text of `label`; none when it cannot be produced.
  std::optional<std::string> LongText(std::string_view label) const;

  std::string ReportPath() const;
  void OpenLanguageReport();
  // `date` and `time` as the report shows them.
  bool WriteLanguageReport(const std::string& date, const std::string& time,
                           const MakerContact& maker) const;
  // The packed MS-DOS date and time of a file as 8 hex digits ("FFFFFFFF"
  // when it has none).
  static std::string FileVersion(const std::string& path);

 private:
  std::string InDir(const std::string& name) const;
  std::string TestName(const std::string& name) const;
  void WarnLine(const std::string& file, int line, bool first_load) const;

  TextService& texts_;
  Settings settings_;
  Warn warn_;
  bool loaded_once_ = false;
  bool reloaded_ = false;
  std::int64_t file2_time_ = -1;
  LongTextFile english_;
  LongTextFile translated_;
  bool translated_ok_ = false;
  std::size_t english_capacity_ = 0;
  std::size_t capacity_ = 0;
  std::string heading1_, heading2_, version1_, version2_;
};

}  // namespace ks
