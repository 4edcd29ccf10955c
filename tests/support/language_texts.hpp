// The program's texts in one of the languages it comes with, read from the
// language files in the sources, for tests of how windows look in them.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "texts/language_catalogue.hpp"
#include "texts/language_file.hpp"
#include "texts/text_service.hpp"

namespace ks::test {

// "" English, "de" German (an ANSI file once built), "fr" French (a Unicode
// one); both are UTF-8 in the sources. An unreadable file leaves the texts
// English.
inline TextService LanguageTexts(const std::string& code) {
  TextService texts;
  if (code.empty()) return texts;
  const std::string path = std::string(KS_TEST_SOURCE_DIR) + "/../data/languages/" +
                           (code == "de" ? "cp1252" : "unicode") + "/simws_" + code + ".msg";
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  ShortTextParse parse = ParseShortTexts(lines);
  if (!parse.ok) return texts;
  texts.SetTable(std::move(parse.items));
  texts.SetLanguage(FindLanguage(code));
  return texts;
}

}  // namespace ks::test
