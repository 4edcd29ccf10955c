// Files the program checks before it reads them, as tests write them: with
// the trailer check value that ANSI files end in, or in the Unicode form
// with its 16-bit sum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/trailer_check.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_file.hpp"

namespace ks::test {

// `text` with its trailer check value appended.
inline std::string Stamped(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const std::uint32_t v = TrailerValue(bytes);
  std::string out = text;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// `bytes` with the Unicode form's 16-bit sum appended.
inline std::vector<std::uint8_t> WithUnicodeSum(std::vector<std::uint8_t> bytes) {
  const std::uint16_t sum = UnicodeSum(bytes);
  bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(sum >> 8));
  return bytes;
}

// `text` in the Unicode form: FF FE, UTF-16LE, and the 16-bit sum.
inline std::string UnicodeForm(const std::string& text) {
  std::vector<std::uint8_t> bytes{0xFF, 0xFE};
  const auto units = Utf8ToUtf16Le(text);
  bytes.insert(bytes.end(), units->begin(), units->end());
  bytes = WithUnicodeSum(std::move(bytes));
  return std::string(bytes.begin(), bytes.end());
}

// The header of a language file named `name` for program version 2.1.
inline std::string LanguageFileHeader(const std::string& name) {
  return "[_HEADER_]\r\nfile=" + name + "\r\nSIMver=2.1\r\n[_HEADER_END_]\r\n";
}

}  // namespace ks::test
