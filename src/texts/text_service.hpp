#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texts/language_catalogue.hpp"

namespace ks {

// A text a language lacks, kept once per length and checksum.
struct MissingText {
  std::int32_t length = 0;
  std::uint32_t checksum = 0;  // CRC-32 register from -1, not inverted
  std::string text;
};

inline constexpr int kMissingLongTexts = 0;   // labels missing from language file 1
inline constexpr int kMissingShortTexts = 1;  // texts missing from language file 2

// Every caption, hint and message passes through Translate. The English text
// written in the program is the key; with English selected it comes back as
// written, otherwise it is looked up in the sorted table of the language's
// short texts. Copies share one state, so the language chosen at start-up
// reaches every holder.
class TextService {
 public:
  TextService();
  // The running program's one service: the language files fill it, and every
  // window, dialog and hook of the program translates through it.
  static TextService Program();

  std::string Translate(std::string_view english) const;
  // Two-letter code of the current language, lower case.
  const std::string& LanguageCode() const { return state_->language.code; }
  const LanguageRecord& Language() const { return state_->language; }
  void SetLanguage(const LanguageRecord& language) { state_->language = language; }

  // Makes `items` (English, translation) the table, sorted by English text in
  // byte order.
  void SetTable(std::vector<std::pair<std::string, std::string>> items);
  std::size_t TableSize() const { return state_->table.size(); }

  // Adds `text` to the list unless the language is English or an entry with
  // the same length and checksum is present.
  void RecordMissing(int list, std::string_view text) const;
  const std::vector<MissingText>& Missing(int list) const { return state_->missing[list & 1]; }

 private:
  struct State {
    LanguageRecord language = EnglishLanguage();
    std::vector<std::pair<std::string, std::string>> table;
    std::vector<MissingText> missing[2];
  };
  explicit TextService(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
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
