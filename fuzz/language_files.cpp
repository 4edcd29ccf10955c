// The language-file readers and parsers on arbitrary bytes: both text forms,
// the short-text body, the long-text blocks and the Unicode sum.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "texts/code_pages.hpp"
#include "texts/language_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span bytes(data, size);
  const int code_page = size > 0 ? 1250 + data[0] % 3 : 1252;
  auto lines = ks::LanguageFileLines(bytes, code_page);
  const auto parsed = ks::ParseShortTexts(lines);
  if (!parsed.ok && (parsed.line < 0 || static_cast<std::size_t>(parsed.line) > lines.size()))
    __builtin_trap();
  (void)ks::UnicodeSumMatches(bytes);
  ks::LongTextFile file;
  if (file.Scan(std::move(lines))) {
    for (const auto& item : parsed.items)
      (void)file.Fetch(item.first, std::numeric_limits<std::size_t>::max());
  }
  return 0;
}
