/*
 * Checks LanguageFilesRole, which first checks the English file and then loads the configured
 * translation pair, falling back to English whenever that pair cannot be used. The Start fixture
 * gives each case a fresh folder, a TextService and a role wired with callbacks for the configured
 * names, warnings and maker contact. Results are read from the service's language code, its
 * translations, the long texts and the collected warnings.
 */
#include "texts/language_files_role.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/trailer_check.hpp"
#include "support/stamped_texts.hpp"
#include "support/temp_folder.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_file.hpp"

namespace ks {
namespace {

using test::Stamped;
using test::UnicodeForm;

// One long block in the English and German long files and one short pair in the German short file
// are enough to tell which language each lookup came from.
const std::string kEnglish = test::LanguageFileHeader("siml_en.msg") +
                             "[Program fatal error string]\r\n\"\r\nFatal\r\n\"\r\n";
const std::string kGermanLong = test::LanguageFileHeader("simwl_de.msg") +
                                "[Program fatal error string]\r\n\"\r\nSchwer\r\n\"\r\n";
const std::string kGermanShort =
    test::LanguageFileHeader("simws_de.msg") + "[&File]\r\n\"&Datei\"\r\n";

// The role reads file1 and file2 through the first callback, which captures this, so a case may
// change them after construction and before LoadLanguages.
struct Start {
  test::TempFolder dir{"ks-langrole"};
  TextService texts;
  std::vector<std::string> warnings;
  std::string file1 = "simwl_de.msg", file2 = "simws_de.msg";
  // In order, the callbacks give the configured file names, take each warning, give the maker
  // contact and give a fixed pair of strings.
  LanguageFilesRole role{{texts, "2.1",
                          [this] {
                            return std::pair{file1, file2};
                          },
                          [this](const std::string& w) { warnings.push_back(w); },
                          [] {
                            return MakerContact{"Kestro", "", "", "", ""};
                          },
                          [] {
                            return std::pair<std::string, std::string>{"d", "t"};
                          }}};
};

// English is checked first, and loading is tried only when it passes; a bad German file gives
// FellBackToEnglish and code en. In test mode the unstamped files are accepted. There the short
// file's parse error becomes one warning and English is shown, while the result is still Ok.
TEST(LanguageFilesRole, StartsInTheConfiguredLanguageOrFallsBackToEnglish) {
  struct Case {
    const char* name;
    std::string english, long_de, short_de;
    bool test_mode;
    bool english_ok;
    LanguageLoad load;
    const char* code;
  } cases[] = {
      {"german", Stamped(kEnglish), Stamped(kGermanLong), Stamped(kGermanShort), false, true,
       LanguageLoad::Ok, "de"},
      {"german short file unstamped", Stamped(kEnglish), Stamped(kGermanLong), kGermanShort, false,
       true, LanguageLoad::FellBackToEnglish, "en"},
      {"german long file of another version", Stamped(kEnglish),
       Stamped(kGermanLong.substr(0, 40) + "SIMver=1.0" + kGermanLong.substr(50)),
       Stamped(kGermanShort), false, true, LanguageLoad::FellBackToEnglish, "en"},
      {"german short file does not parse", Stamped(kEnglish), Stamped(kGermanLong),
       Stamped(test::LanguageFileHeader("simws_de.msg") + "[&File] \"&Datei\"\r\n"), false, true,
       LanguageLoad::FellBackToEnglish, "en"},
      {"same in test mode: the warning said it", kEnglish, kGermanLong,
       test::LanguageFileHeader("simws_de.msg") + "[&File] \"&Datei\"\r\n", true, true,
       LanguageLoad::Ok, "en"},
      {"english file corrupted", Stamped(kEnglish).substr(1), Stamped(kGermanLong),
       Stamped(kGermanShort), false, false, LanguageLoad::Ok, "en"},
      {"english file truncated", Stamped(kEnglish).substr(0, 20), Stamped(kGermanLong),
       Stamped(kGermanShort), false, false, LanguageLoad::Ok, "en"},
      {"english file binary, stamped", Stamped(std::string(300, '\xA7') + '\0' + "[x]"),
       Stamped(kGermanLong), Stamped(kGermanShort), false, false, LanguageLoad::Ok, "en"},
      {"english file empty", "", Stamped(kGermanLong), Stamped(kGermanShort), false, false,
       LanguageLoad::Ok, "en"},
  };
  for (const auto& c : cases) {
    Start s;
    // All three files take the extension of the mode, since test mode looks for .tst names.
    const char* ext = c.test_mode ? ".tst" : ".msg";
    s.dir.Write(std::string("siml_en") + ext, c.english);
    s.dir.Write(std::string("simwl_de") + ext, c.long_de);
    s.dir.Write(std::string("simws_de") + ext, c.short_de);
    // Switching to test names must come before the check, so the role looks for the .tst files
    // written above.
    if (c.test_mode) s.role.UseLanguageTestNames();
    ASSERT_EQ(s.role.CheckLanguageFile(s.dir.File(std::string("siml_en") + ext), c.test_mode),
              c.english_ok)
        << c.name;
    // A failing English file ends the case; loading is not attempted.
    if (!c.english_ok) continue;
    EXPECT_EQ(s.role.LoadLanguages(), c.load) << c.name;
    EXPECT_EQ(s.texts.LanguageCode(), c.code) << c.name;
    // Outside test mode a fallback is silent; only the test-mode case warns.
    EXPECT_EQ(s.warnings.size(), c.test_mode ? 1u : 0u) << c.name;
    // In English, Translate hands back the caption itself and LongText takes the English file's
    // block.
    EXPECT_EQ(s.texts.Translate("&File"), std::string(c.code) == "de" ? "&Datei" : "&File");
    EXPECT_EQ(s.role.LongText("Program fatal error string").value_or("?"),
              std::string(c.code) == "de" ? "Schwer" : "Fatal");
  }
}

// Whatever is wrong with a translation's files, the program goes on in
// English with the language message; only the English file can stop it.
TEST(LanguageFilesRole, BadTranslationFilesFallBackToEnglish) {
  // The French files carry a ContactAddress line, which the Unicode form requires.
  const std::string french_long =
      "[_HEADER_]\r\nfile=simwl_fr.msg\r\nContactAddress=Kestro\r\n[_HEADER_END_]\r\n"
      "[Program fatal error string]\r\n\"\r\nFatale\r\n\"\r\n";
  const std::string french_short =
      "[_HEADER_]\r\nfile=simws_fr.msg\r\nContactAddress=Kestro\r\n[_HEADER_END_]\r\n"
      "[&File]\r\n\"&Fichier à ouvrir\"\r\n";
  std::string binary;
  // Six hundred bytes from a fixed formula give content that is no language file, yet can still be
  // stamped, so only its layout makes it fail.
  for (int i = 0; i < 600; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
  std::string wrong_check = Stamped(kGermanShort);
  // Flips a bit in the last byte, inside the trailer, so the text is intact but the check value is
  // wrong.
  wrong_check.back() = static_cast<char>(wrong_check.back() ^ 1);
  // The German and French pairs written in the other form fail, so the form a translation must use
  // follows from its code.
  struct Case {
    const char* name;
    const char* code;  // of the configured files
    std::string long_file, short_file;
    LanguageLoad load;
  } cases[] = {
      {"german as it should be", "de", Stamped(kGermanLong), Stamped(kGermanShort),
       LanguageLoad::Ok},
      {"french as it should be", "fr", UnicodeForm(french_long), UnicodeForm(french_short),
       LanguageLoad::Ok},
      {"short file truncated", "de", Stamped(kGermanLong), Stamped(kGermanShort).substr(0, 30),
       LanguageLoad::FellBackToEnglish},
      {"short file stamped, then truncated", "de", Stamped(kGermanLong),
       Stamped(kGermanShort).substr(0, Stamped(kGermanShort).size() - 9),
       LanguageLoad::FellBackToEnglish},
      {"short file binary", "de", Stamped(kGermanLong), Stamped(binary),
       LanguageLoad::FellBackToEnglish},
      {"long file binary", "de", Stamped(binary), Stamped(kGermanShort),
       LanguageLoad::FellBackToEnglish},
      {"short file empty", "de", Stamped(kGermanLong), "", LanguageLoad::FellBackToEnglish},
      {"wrong check value", "de", Stamped(kGermanLong), wrong_check,
       LanguageLoad::FellBackToEnglish},
      {"german files in the Unicode form", "de", UnicodeForm(kGermanLong),
       UnicodeForm(kGermanShort), LanguageLoad::FellBackToEnglish},
      {"french files in the ANSI form", "fr", Stamped(french_long), Stamped(french_short),
       LanguageLoad::FellBackToEnglish},
      {"french sum off by one", "fr", UnicodeForm(french_long),
       UnicodeForm(french_short).substr(0, UnicodeForm(french_short).size() - 1) + "\x01",
       LanguageLoad::FellBackToEnglish},
      {"long file missing", "de", "", Stamped(kGermanShort), LanguageLoad::FellBackToEnglish},
  };
  for (const auto& c : cases) {
    Start s;
    s.file1 = std::string("simwl_") + c.code + ".msg";
    s.file2 = std::string("simws_") + c.code + ".msg";
    s.dir.Write("siml_en.msg", Stamped(kEnglish));
    // An empty long_file means the file is not written at all, which makes "long file missing" a
    // missing file rather than an empty one.
    if (!c.long_file.empty()) s.dir.Write(s.file1, c.long_file);
    s.dir.Write(s.file2, c.short_file);
    ASSERT_TRUE(s.role.CheckLanguageFile(s.dir.File("siml_en.msg"), false)) << c.name;
    EXPECT_EQ(s.role.LoadLanguages(), c.load) << c.name;
    const bool ok = c.load == LanguageLoad::Ok;
    EXPECT_EQ(s.texts.LanguageCode(), ok ? c.code : "en") << c.name;
    // None of these failures warns outside test mode.
    EXPECT_TRUE(s.warnings.empty()) << c.name;
    const std::string file = std::string(c.code) == "de" ? "&Datei" : "&Fichier à ouvrir";
    EXPECT_EQ(s.texts.Translate("&File"), ok ? file : "&File") << c.name;
    // Whatever happened, the long text is found, either from the translation or from English.
    EXPECT_FALSE(s.role.LongText("Program fatal error string").value_or("").empty()) << c.name;
  }
}

// Both runs miss "&Edit", and lngrp_de.log lists it once, numbered 1, rather than once per run.
// Empty callbacks are passed for warnings, contact and the string pair.
TEST(LanguageFilesRole, AMissingTextAppearsOnceInTheReportAfterTwoRuns) {
  test::TempFolder dir{"ks-langrole"};
  dir.Write("siml_en.msg", Stamped(kEnglish));
  dir.Write("simwl_de.msg", Stamped(kGermanLong));
  dir.Write("simws_de.msg", Stamped(kGermanShort));
  for (int run = 0; run < 2; ++run) {
    TextService texts;
    LanguageFilesRole role{
        {texts,
         "2.1",
         [] {
           return std::pair<std::string, std::string>{"simwl_de.msg", "simws_de.msg"};
         },
         {},
         {},
         {}}};
    ASSERT_TRUE(role.CheckLanguageFile(dir.File("siml_en.msg"), false));
    ASSERT_EQ(role.LoadLanguages(), LanguageLoad::Ok);
    role.OpenLanguageReport();
    texts.Translate("&Edit");
    role.WriteLanguageReport();
  }
  const std::string report = test::ReadBytes(dir.File("lngrp_de.log"));
  EXPECT_NE(report.find("1. [&Edit]"), std::string::npos);
  EXPECT_EQ(report.find("[&Edit]"), report.rfind("[&Edit]"));
}

}  // namespace
}  // namespace ks
