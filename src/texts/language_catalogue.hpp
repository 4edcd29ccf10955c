#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

inline constexpr std::uint16_t kAnsiLanguageFiles = 32;
inline constexpr std::uint16_t kUnicodeLanguageFiles = 16;

// One catalogued language (TLngRec).
struct LanguageRecord {
  std::string code;  // two letters, lower case
  std::string name;  // in English; empty for an unknown code
  std::int32_t code_page = 0;
  std::int32_t charset = 0;
  std::string code_page_name;
  std::uint8_t reserved = 0;
  std::uint16_t file_format = 0;  // kAnsiLanguageFiles or kUnicodeLanguageFiles

  bool IsEnglish() const;
};

const std::array<LanguageRecord, 11>& LanguageCatalogue();
const LanguageRecord& EnglishLanguage();

// The catalogue entry for `code` (compared lower-cased); an empty record for
// an unknown code.
LanguageRecord FindLanguage(std::string_view code);

// Whether `name` matches `pattern` whose "??" stands for two characters
// (same length, the rest compared exactly); the two characters, or "".
std::string CodeOfName(std::string_view name, std::string_view pattern);

}  // namespace ks
