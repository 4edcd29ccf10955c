#include "texts/language_catalogue.hpp"

#include "common/strings.hpp"

namespace ks {

bool LanguageRecord::IsEnglish() const {
  return EqualNoCase(code, "en");
}

// Slot 0 must stay English because EnglishLanguage reads that index.
const std::array<LanguageRecord, 11>& LanguageCatalogue() {
  static const std::array<LanguageRecord, 11> catalogue = {{
      {"en", "English", 1252, 0, "Western", 0, kAnsiLanguageFiles},
      {"de", "German", 1252, 0, "Western", 0, kAnsiLanguageFiles},
      {"fr", "French", 1252, 0, "Western", 0, kUnicodeLanguageFiles},
      {"es", "Spanish", 1252, 0, "Western", 0, kUnicodeLanguageFiles},
      {"sk", "Slovak", 1250, 238, "Central European", 0, kAnsiLanguageFiles},
      {"cs", "Czech", 1250, 238, "Central European", 0, kAnsiLanguageFiles},
      {"pl", "Polish", 1250, 238, "Central European", 0, kUnicodeLanguageFiles},
      {"hu", "Hungarian", 1250, 238, "Central European", 0, kUnicodeLanguageFiles},
      {"ru", "Russian", 1251, 204, "Cyrilic", 0, kUnicodeLanguageFiles},
      {"ko", "Korean", 1361, 129, "Hangul", 0, kUnicodeLanguageFiles},
      {"ja", "Japanese", 932, 128, "Japanese", 0, kUnicodeLanguageFiles},
  }};
  return catalogue;
}

const LanguageRecord& EnglishLanguage() {
  return LanguageCatalogue()[0];
}

// Returns a copy. An unknown code gives a default record with an empty name and a code page and
// format of 0.
LanguageRecord FindLanguage(std::string_view code) {
  for (const auto& entry : LanguageCatalogue())
    if (EqualNoCase(entry.code, code)) return entry;
  return {};
}

std::string CodeOfName(std::string_view name, std::string_view pattern) {
  const std::size_t at = pattern.find("??");
  if (at == std::string_view::npos || name.size() != pattern.size()) return {};
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((i < at || i > at + 1) && name[i] != pattern[i]) return {};
  return std::string(name.substr(at, 2));
}

}  // namespace ks
