/*
 * Checks Languages, which turns the configured file names into a language, loads the short-text
 * table into a TextService and looks up long texts with English as fallback. It also checks
 * TextService itself, which translates captions and records the ones it lacks. The missing texts
 * end up in a per-language report that grows over runs while the files keep their times. Each case
 * builds a fresh service and folder.
 */
#include "texts/languages.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.hpp"

namespace ks {
namespace {

// Builds the settings every case uses, fixing the version to 2.1 so that only folder, names and
// mode vary.
Languages::Settings Files(const std::string& dir, std::string file1, std::string file2,
                          bool test_mode = false) {
  Languages::Settings s;
  s.program_dir = dir;
  s.file1 = std::move(file1);
  s.file2 = std::move(file2);
  s.test_mode = test_mode;
  s.version_number = "2.1";
  return s;
}

// Names must be in lower case with the same known code in both, and blanks around them are
// trimmed. English uses siml_en alone with an empty file 2. Names ending in .tst are taken only in
// test mode, and .msg names only outside it. Any failure leaves the language English.
TEST(ResolveLanguage, FileNamesChooseTheLanguage) {
  struct Case {
    const char* file1;
    const char* file2;
    bool test_mode;
    bool ok;
    const char* code;  // the language afterwards
  } cases[] = {
      {"siml_en.msg", "simws_de.msg", false, true, "en"},
      {" simwl_de.msg ", " simws_de.msg", false, true, "de"},
      {"simwl_ru.msg", "simws_ru.msg", false, true, "ru"},
      {"SIMWL_DE.MSG", "SIMWS_DE.MSG", false, false, "en"},
      {"simwl_de.msg", "simws_fr.msg", false, false, "en"},
      {"simwl_xx.msg", "simws_xx.msg", false, false, "en"},
      {"simwl_de.msg", "", false, false, "en"},
      {"simwl_de.tst", "simws_de.tst", true, true, "de"},
      {"simwl_de.msg", "simws_de.msg", true, false, "en"},
      {"siml_en.tst", "", true, true, "en"},
      {"siml_en.tst", "", false, false, "en"},
      {"SIML_EN.MSG", "", false, false, "en"},
  };
  for (const auto& c : cases) {
    TextService texts;
    // The folder does not exist, so resolving works from the names alone and opens no file.
    Languages langs(texts, Files("/nonexistent", c.file1, c.file2, c.test_mode));
    EXPECT_EQ(langs.ResolveLanguage(), c.ok) << c.file1;
    EXPECT_EQ(texts.LanguageCode(), c.code) << c.file1;
    // File 2's name survives only a translated language.
    EXPECT_EQ(langs.Current().file2.empty(), !c.ok || std::string(c.code) == "en") << c.file1;
  }
}

// The English service strips a \# note and records nothing. The German one looks up captions
// case-sensitively, turns a written \n into CRLF and drops the not-translated marker.
TEST(Translate, LooksUpTheSortedTableAndRecordsWhatIsMissingOnce) {
  TextService english;
  EXPECT_EQ(english.Translate("Save\\# for speed button"), "Save");
  english.RecordMissing(kMissingShortTexts, "x");
  EXPECT_TRUE(english.Missing(kMissingShortTexts).empty());

  TextService texts;
  texts.SetLanguage(FindLanguage("DE"));
  texts.SetTable({{"Save", "Speichern"},
                  {"Open", "Öffnen\\nDatei"},
                  {"open", "öffnen"},
                  {"Exit", "Beenden<!!not translated!!>"},
                  {"A", "a"},
                  {"Z", "z"}});
  // Missing texts recorded through the copy show up in texts, so the list is shared along with the
  // table.
  const TextService copy = texts;  // shares the table
  struct Case {
    const char* english;
    const char* shown;
  } cases[] = {
      {"Save", "Speichern"},
      {"Open", "Öffnen\r\nDatei"},
      {"open", "öffnen"},
      {"Exit", "Beenden"},
      {"A", "a"},
      {"Z", "z"},
      {"OPEN", "OPEN"},
      {"Missing\\# note", "Missing"},
      {"", ""},  // an empty caption is nothing a translator could supply
  };
  for (const auto& c : cases) EXPECT_EQ(copy.Translate(c.english), c.shown) << c.english;
  // Asking again for OPEN adds no second entry. The list keeps first-seen order, the full caption
  // with its note, and the text's length, 4 for OPEN; the empty caption is never recorded.
  copy.Translate("OPEN");
  ASSERT_EQ(texts.Missing(kMissingShortTexts).size(), 2u);
  EXPECT_EQ(texts.Missing(kMissingShortTexts)[0].text, "OPEN");
  EXPECT_EQ(texts.Missing(kMissingShortTexts)[0].length, 4);
  EXPECT_EQ(texts.Missing(kMissingShortTexts)[1].text, "Missing\\# note");
}

// These files carry no check trailer, and Languages reads them as they are; the German texts are
// written as single bytes, not UTF-8.
constexpr const char* kEnglishFile =
    "[_HEADER_]\r\nfile=siml_en.msg\r\nSIMver=2.1\r\n[_HEADER_END_]\r\n"
    "[Program fatal error string]\r\n\"\r\nThe file could not be opened.\r\n\"\r\n"
    "[Only English]\r\n\"\r\nEnglish only\r\n\"\r\n";
constexpr const char* kGermanLong =
    "[_HEADER_]\r\nfile=simwl_de.msg\r\nSIMver=2.1\r\n[_HEADER_END_]\r\n"
    "[Program fatal error string]\r\n\"\r\nDie Datei lie\xDF sich nicht \xF6\x66\x66nen.\r\n\"\r\n";
constexpr const char* kGermanShort =
    "[_HEADER_]\r\nfile=simws_de.msg\r\n[_HEADER_END_]\r\n[Open]\r\n\"\xD6\x66\x66nen\"\r\n";

// Each Dir writes the English file and the German pair into its own temporary folder.
struct Dir {
  test::TempFolder folder{"ks-lang"};
  Dir() {
    folder.Write("siml_en.msg", kEnglishFile);
    folder.Write("simwl_de.msg", kGermanLong);
    folder.Write("simws_de.msg", kGermanShort);
  }
};

// Long labels match in any case, and a label the translation lacks comes from the English file.
// Both that label and one found nowhere are recorded as missing long texts, Only English first.
TEST(Languages, GermanTextsWithEnglishFallback) {
  Dir d;
  TextService texts;
  Languages langs(texts, Files(d.folder.path(), "simwl_de.msg", "simws_de.msg"));
  ASSERT_TRUE(langs.ResolveLanguage());
  ASSERT_TRUE(langs.LoadShortTexts());
  ASSERT_EQ(langs.LoadLongTexts(), 0);
  EXPECT_EQ(texts.Translate("Open"), "Öffnen");
  EXPECT_EQ(langs.LongText("program FATAL error string").value_or("?"),
            "Die Datei ließ sich nicht öffnen.");
  EXPECT_EQ(langs.LongText("Only English").value_or("?"), "English only");
  EXPECT_FALSE(langs.LongText("Nowhere").has_value());
  ASSERT_EQ(texts.Missing(kMissingLongTexts).size(), 2u);
  EXPECT_EQ(texts.Missing(kMissingLongTexts)[0].text, "Only English");

  // A broken translation leaves the long texts English (-2); no English file is fatal.
  d.folder.Write("simwl_de.msg", "[_HEADER_]\r\n[_HEADER_END_]\r\n[A]\r\n\"\r\nopen\r\n");
  EXPECT_EQ(langs.LoadLongTexts(), -2);
  EXPECT_EQ(langs.LongText("Program fatal error string").value_or("?"),
            "The file could not be opened.");
  // Removing the English file after a good load still makes the next load fatal.
  std::filesystem::remove(d.folder.File("siml_en.msg"));
  EXPECT_EQ(langs.LoadLongTexts(), -1);
}

TEST(Languages, TestModeNamesTheBadLineAndReloadsAChangedFile) {
  Dir d;
  d.folder.Write("siml_en.tst", kEnglishFile);
  d.folder.Write("simwl_de.tst", kGermanLong);
  const std::string bad =
      "[_HEADER_]\r\n[_HEADER_END_]\r\n[Open]\r\n\"Auf\"\r\n[Save] \"Sichern\"\r\n";
  const std::string path = d.folder.Write("simws_de.tst", bad);
  std::vector<std::string> warnings;
  TextService texts;
  Languages langs(texts, Files(d.folder.path(), "simwl_de.tst", "simws_de.tst", true),
                  [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_TRUE(langs.ResolveLanguage());
  EXPECT_FALSE(langs.LoadShortTexts());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "simws_de.tst (line 5):\r\nLanguage settings are incorrect or required language files "
            "missing!\r\nProgram will start with English user interface.");
  EXPECT_EQ(texts.Translate("Open"), "Open");

  // Unchanged file: nothing happens. A newer file is loaded again.
  EXPECT_TRUE(langs.LoadShortTexts());
  // The unchanged file is not parsed again, so the earlier failure is not repeated and nothing is
  // reloaded.
  EXPECT_FALSE(langs.Reloaded());
  d.folder.Write("simws_de.tst", "[_HEADER_]\r\n[_HEADER_END_]\r\n[Open]\r\n\"Auf\"\r\n");
  // Moving the time forward makes the rewrite count as newer even when it lands within the same
  // clock tick as the first write.
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_TRUE(langs.LoadShortTexts());
  EXPECT_TRUE(langs.Reloaded());
  EXPECT_EQ(texts.Translate("Open"), "Auf");
  EXPECT_EQ(langs.LoadLongTexts(), 0);
  // In test mode a long text the translation lacks is shown as this placeholder rather than taken
  // from English.
  EXPECT_EQ(langs.LongText("Only English").value_or("?"),
            "Text not found, and can not be displayed...");
}

// One run of the program in German that asks for `texts_used`.
void RunGerman(const Dir& d, const std::vector<std::string>& texts_used) {
  TextService texts;
  Languages langs(texts, Files(d.folder.path(), "simwl_de.msg", "simws_de.msg"));
  ASSERT_TRUE(langs.ResolveLanguage());
  ASSERT_TRUE(langs.LoadShortTexts());
  ASSERT_EQ(langs.LoadLongTexts(), 0);
  langs.OpenLanguageReport();
  for (const auto& t : texts_used) texts.Translate(t);
  langs.LongText("Only English");
  ASSERT_TRUE(langs.WriteLanguageReport("13.12.2026", "05:30:00",
                                        {"Kestro<BR>Street 1", "+1", "", "a@b", "www"}));
}

// Exit is asked for in both runs but listed once, and each list keeps first-seen order across
// runs. File names are upper-cased, <BR> in the address starts a new line, and the empty third
// contact field gives no line.
TEST(LanguageReport, AccumulatesAcrossRunsWhileTheFilesAreUnchanged) {
  Dir d;
  RunGerman(d, {"Exit", "Open", "Exit"});
  RunGerman(d, {"Help", "Exit"});
  const std::string report = test::ReadBytes(d.folder.File("lngrp_de.log"));
  const std::string eq(78, '=');
  const std::string expected_start =
      eq + "\nKESTROSIM LANGUAGE REPORT FILE LNGRP_DE.LOG\n" + std::string(78, '-') +
      "\nDate: 13.12.2026  Time: 05:30:00\nLanguage version: German\n"
      "Language file 1:  SIMWL_DE.MSG, ver=" +
      Languages::FileVersion(d.folder.File("simwl_de.msg")) +
      "\nLanguage file 2:  SIMWS_DE.MSG, ver=" +
      Languages::FileVersion(d.folder.File("simws_de.msg")) + "\n\n" + eq +
      "\nMissing texts in SIMWL_DE.MSG:\n-------------------------------\n1. [Only English]\n\n" +
      eq +
      "\nMissing texts in SIMWS_DE.MSG:\n-------------------------------\n1. [Exit]\n2. "
      "[Help]\n\n" +
      eq +
      "\nThere are missing texts detected, please contact author\nof current language "
      "version:\n\nKestro\nStreet 1\nPhone: +1\nEMAIL: a@b\nwww:   www\n\n" +
      std::string(78, '-') + "\n- END OF FILE -\n";
  EXPECT_EQ(report.substr(0, expected_start.size()), expected_start);

  // A changed file 2 starts its list afresh; file 1's list stays.
  d.folder.Write("simws_de.msg", std::string(kGermanShort) + "; changed\r\n");
  // The later time marks file 2 as changed, so its list is dropped while file 1's stays.
  std::filesystem::last_write_time(
      d.folder.File("simws_de.msg"),
      std::filesystem::last_write_time(d.folder.File("simws_de.msg")) + std::chrono::seconds(10));
  RunGerman(d, {"Open"});
  const std::string again = test::ReadBytes(d.folder.File("lngrp_de.log"));
  EXPECT_NE(again.find("1. [Only English]"), std::string::npos);
  EXPECT_EQ(again.find("[Exit]"), std::string::npos);
  EXPECT_EQ(again.find("[Help]"), std::string::npos);
}

TEST(LanguageReport, AReportThatCannotBeWrittenIsReportedNotFatal) {
  Dir d;
  TextService texts;
  Languages langs(texts, Files(d.folder.path(), "simwl_de.msg", "simws_de.msg"));
  ASSERT_TRUE(langs.ResolveLanguage());
  // Directories in place of the report and its .new file make writing impossible, and
  // WriteLanguageReport answers false rather than ending the run.
  std::filesystem::create_directory(d.folder.File("lngrp_de.log.new"));
  std::filesystem::create_directory(d.folder.File("lngrp_de.log"));
  langs.OpenLanguageReport();
  EXPECT_FALSE(langs.WriteLanguageReport("d", "t", {}));
}

}  // namespace
}  // namespace ks
