#pragma once

#include <string>
#include <string_view>

namespace ks {

// Every caption, hint and message passes through Translate. The English text
// written in the program is the key; with English selected it comes back as
// written, after the common text rules below. The translated path (language
// tables and files) builds on this class.
class TextService {
 public:
  std::string Translate(std::string_view english) const;
  // Two-letter code of the current language, lower case.
  const std::string& LanguageCode() const { return language_code_; }

 private:
  std::string language_code_ = "en";
};

// The rules applied to every translated text: everything from the first "\#"
// (a translator's remark) is cut, "<!!not translated!!>" is removed and each
// two-character sequence "\n" becomes CR LF.
std::string ApplyTextRules(std::string_view text);

// The format operation over up to five string arguments; the unused places
// are empty strings. Conversions are "%s" with optional index ("%1:s"), left
// alignment, width and precision, and "%%". Any other conversion, or one that
// needs a sixth argument, fails: the result is then the format unchanged.
std::string FormatText(std::string_view format, std::string_view a1 = {}, std::string_view a2 = {},
                       std::string_view a3 = {}, std::string_view a4 = {},
                       std::string_view a5 = {});

}  // namespace ks
