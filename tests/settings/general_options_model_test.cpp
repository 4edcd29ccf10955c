// The general options dialog without its window: fields from and back into
// the options, the checks before OK, the language and help lists and the
// restart notice.
#include "settings/general_options_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/trailer_check.hpp"
#include "settings/general_options_folder.hpp"
#include "support/recording_sinks.hpp"
#include "support/stamped_texts.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// Replaces the program folder with lists set by each test. Every language check is recorded as a
// file name and a format number, and a file passes only when it is listed in files and is not in
// failing.
class FakeFolder final : public OptionsFolder {
 public:
  std::vector<std::string> files;
  std::set<std::string> failing;  // files that fail the language-file check
  std::vector<std::string> help_files;
  std::map<std::string, LanguageContact> headers;
  std::vector<std::pair<std::string, int>> checked;  // name, format

  std::vector<std::string> FileNames() override { return files; }
  std::vector<std::string> HelpFileNames() override { return help_files; }
  std::string HelpPattern() override { return "kestrosim_??.html"; }
  std::string HelpPath(const std::string& code) override { return "/p/vero_" + code + ".hlp"; }
  std::string HelpCode(const std::string& path) override {
    // Only the part after the last slash is matched, so the folder of a configured help file does
    // not matter.
    return CodeOfName(path.substr(path.rfind('/') + 1), "vero_??.hlp");
  }
  bool LanguageFilePasses(const std::string& name, const LanguageRecord& l) override {
    checked.push_back({name, l.file_format});
    return std::find(files.begin(), files.end(), name) != files.end() && !failing.contains(name);
  }
  LanguageContact HeaderContact(const std::string& long_file, const LanguageRecord&) override {
    // Indexing the map adds an empty contact for a name it has not seen, so unknown files give an
    // empty contact.
    return headers[long_file];
  }
};

// Collects the shown text of each language row so that a whole list can be compared in one step.
std::vector<std::string> Texts(const std::vector<LanguageChoice>& list) {
  std::vector<std::string> out;
  for (const auto& l : list) out.push_back(l.text);
  return out;
}

// Open copies the options into the dialog's fields, and Apply writes the fields back. Mask 7 shows
// the E-table masks, so one field stands for both the load mask and the save mask.
TEST(GeneralOptionsModel, FieldsComeFromTheOptionsAndGoBackUnchanged) {
  ProgramOptions o;
  o.Masks.Save[3] = "*.S19";
  o.Masks.SecSave = "*.SEC";
  o.Masks.SecLoad = "*.SEC";
  o.Load.EraseBeforeLoad = true;
  o.Load.EraseValue = 0x5A;
  o.Load.ReloadType = 1;
  o.SoundType = 2;
  o.HintDelay = 700;
  o.ToolButtonsHint = false;
  o.StartupDirFromHistory = true;
  o.SaveOptionsOnExit = 1;
  o.LanguageFileL = "simwl_de.msg";
  o.LanguageFileS = "simws_de.msg";
  o.HelpFile = "/p/vero_en.hlp";
  o.SaveBufferContent = true;
  GeneralOptionsModel m;
  m.Open(o);
  EXPECT_EQ(m.fields.masks[3], "*.S19");
  EXPECT_EQ(m.fields.masks[7], "*.SEC");
  EXPECT_EQ(m.fields.project_extension, "*.prj");
  EXPECT_EQ(m.fields.erase_value, 0x5A);
  EXPECT_EQ(m.fields.reload_type, 1);
  EXPECT_FALSE(m.fields.show_hints);

  ProgramOptions back = o;
  const OptionsApplied applied = m.Apply(back);
  EXPECT_FALSE(applied.restart_notice);
  EXPECT_FALSE(applied.help_changed);
  EXPECT_FALSE(back.SaveBufferContent);  // cleared by every OK
  // Restored so that the options that follow can be compared one by one with the ones that were
  // opened.
  back.SaveBufferContent = true;
  EXPECT_EQ(back.Masks.Save, o.Masks.Save);
  EXPECT_EQ(back.Masks.SecLoad, o.Masks.SecLoad);
  EXPECT_EQ(back.Load.EraseValue, o.Load.EraseValue);
  EXPECT_EQ(back.Load.ReloadType, o.Load.ReloadType);
  EXPECT_EQ(back.SoundType, 2);
  EXPECT_EQ(back.HintDelay, 700);
  EXPECT_EQ(back.SaveOptionsOnExit, 1);
  EXPECT_EQ(back.LanguageFileS, o.LanguageFileS);
  EXPECT_EQ(back.HelpFile, o.HelpFile);
}

// Masks 0 to 6 fill the seven save masks; masks 7, 8 and 9 each fill both the load mask and the
// save mask of their format. The project extension is stored without its leading "*.", and a
// negative offset that is switched off leaves the stored offset as it was.
TEST(GeneralOptionsModel, ApplyingStoresEachFieldWhereItBelongs) {
  ProgramOptions o;
  o.Load.NegativeOffset = 0x1234;
  GeneralOptionsModel m;
  m.Open(o);
  auto& f = m.fields;
  f.masks = {"*.B", "*.I", "*.T", "*.M", "*.X", "*.O", "*.A", "*.E", "*.J", "*.P"};
  f.project_extension = "*.TAMRIK-PRJ";
  f.manual_format_select = true;
  f.reload_type = 0;
  f.erase_before_load = true;
  f.erase_value = 0x00;
  f.negative_offset_on = false;
  f.negative_offset = 0x999;  // not taken while the offset is off
  f.intel_hex_interactive = true;
  f.sound_type = 3;
  f.flat_style = false;
  f.show_hints = false;
  f.hint_delay = 12;
  f.startup_dir_from_history = true;
  f.save_on_exit = 2;
  m.Apply(o);
  EXPECT_EQ(o.Masks.Save,
            (std::array<std::string, 7>{"*.B", "*.I", "*.T", "*.M", "*.X", "*.O", "*.A"}));
  EXPECT_EQ(o.Masks.SecLoad + o.Masks.SecSave, "*.E*.E");
  EXPECT_EQ(o.Masks.JedLoad + o.Masks.JedSave, "*.J*.J");
  EXPECT_EQ(o.Masks.PofLoad + o.Masks.PofSave, "*.P*.P");
  EXPECT_EQ(o.ProjectExtension, "TAMRIK-PRJ");
  EXPECT_TRUE(o.Load.ManualFormatSelect);
  EXPECT_EQ(o.Load.ReloadType, 0);
  EXPECT_TRUE(o.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, 0);
  EXPECT_FALSE(o.Load.NegativeOffsetOn);
  EXPECT_EQ(o.Load.NegativeOffset, 0x1234);
  EXPECT_TRUE(o.Load.IntelHexInteractive);
  EXPECT_EQ(o.SoundType, 3);
  EXPECT_FALSE(o.FlatToolButtons);
  EXPECT_FALSE(o.ToolButtonsHint);
  EXPECT_EQ(o.HintDelay, 12);
  EXPECT_TRUE(o.StartupDirFromHistory);
  EXPECT_EQ(o.SaveOptionsOnExit, 2);
}

// Values out of range are brought into range when opened: 7 and -1 both open as 0, and a hint
// delay of 100000 opens as the largest allowed delay, 9999.
TEST(GeneralOptionsModel, OutOfRangeValuesOpenInRange) {
  ProgramOptions o;
  o.SaveOptionsOnExit = 7;
  o.SoundType = -1;
  o.HintDelay = 100000;
  GeneralOptionsModel m;
  m.Open(o);
  EXPECT_EQ(m.fields.save_on_exit, 0);
  EXPECT_EQ(m.fields.sound_type, 0);
  EXPECT_EQ(m.fields.hint_delay, 9999);
}

// Each refusal names the edit field and the page to show, and only one error box appears. A mask
// needs a wildcard, so "HEX" and an empty mask are refused; path separators, tabs and the DEL byte
// are refused for their characters. The project extension must start with "*." and hold no further
// wildcard.
TEST(GeneralOptionsModel, MasksAndProjectExtensionAreCheckedInOrderBeforeClosing) {
  struct Case {
    int mask;  // -1: the project extension
    std::string value;
    std::string refused_field;  // "" when accepted
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {0, "*.BIN", "", {}},
      {1, "?", "", {}},
      {1, "HEX", "edIntelHex", kMaskWildcardText},
      {0, "", "edBinary", kMaskWildcardText},
      {9, "POF", "edPOF", kMaskWildcardText},
      {3, "../*.MOT", "edMotorola", kMaskCharactersText},
      {3, "a\\*.MOT", "edMotorola", kMaskCharactersText},
      {7, "*.E\tT", "edETable", kMaskCharactersText},
      {8, std::string("*.J\x7F", 4), "edJedec", kMaskCharactersText},
      {-1, "*.prj", "", {}},
      {-1, "prj", "edPrjExt", kMaskWildcardText},
      {-1, "*.p?j", "edPrjExt", kMaskWildcardText},
      {-1, "*./prj", "edPrjExt", kMaskCharactersText},
  };
  TextService texts;
  for (const Case& c : cases) {
    GeneralOptionsModel m;
    m.Open(ProgramOptions{});
    if (c.mask < 0)
      m.fields.project_extension = c.value;
    else
      m.fields.masks[static_cast<std::size_t>(c.mask)] = c.value;
    test::RecordingMessages messages;
    // The page is expected to be the file options page even when nothing is refused.
    const OptionsRefusal r = m.CheckBeforeClose(messages, texts);
    EXPECT_EQ(r.refused, !c.refused_field.empty()) << c.value;
    EXPECT_EQ(r.field, c.refused_field) << c.value;
    EXPECT_EQ(r.page, kPageFileOptions) << c.value;
    if (c.refused_field.empty()) {
      EXPECT_TRUE(messages.boxes.empty()) << c.value;
    } else {
      ASSERT_EQ(messages.boxes.size(), 1u) << c.value;
      EXPECT_EQ(messages.boxes[0].caption, "Error");
      EXPECT_EQ(messages.boxes[0].text, c.text) << c.value;
    }
  }
  // Several bad fields: the first in the order of the page is named.
  GeneralOptionsModel m;
  m.Open(ProgramOptions{});
  m.fields.masks[8] = "JED";
  m.fields.masks[2] = "TEK";
  test::RecordingMessages messages;
  EXPECT_EQ(m.CheckBeforeClose(messages, texts).field, "edTektroniks");
  EXPECT_EQ(messages.boxes.size(), 1u);
}

// Besides English, a language is offered only when both of its files match the lower-case name
// patterns exactly and pass their check; the rows after English are sorted by language name.
// French fails its short file, "cs" has a long file in upper case, "pl" lacks its short file, and
// the ".bak" copy is not a match.
TEST(GeneralOptionsModel, LanguageListOffersEnglishAndEveryCheckedLanguageByName) {
  FakeFolder folder;
  folder.files = {"simwl_sk.msg", "simws_sk.msg",    "simwl_de.msg", "simws_de.msg", "simwl_fr.msg",
                  "simws_fr.msg", "simwl_ru.msg",    "simws_ru.msg", "simwl_en.msg", "simws_en.msg",
                  "simwl_xx.msg", "simws_xx.msg",    "SIMWL_cs.msg", "simws_cs.msg", "simwl_pl.msg",
                  "siml_en.msg",  "simwl_de.msg.bak"};
  folder.failing = {"simws_fr.msg"};
  ProgramOptions o;
  o.LanguageFileL = "simwl_ru.msg";
  o.LanguageFileS = "simws_ru.msg";
  GeneralOptionsModel m;
  m.Open(o);
  EXPECT_TRUE(m.Languages().empty());  // filled once the dialog shows
  m.FillLists(folder);
  EXPECT_EQ(
      Texts(m.Languages()),
      (std::vector<std::string>{"English   (default)", "German   (simwl_de.msg, simws_de.msg)",
                                "Russian   (simwl_ru.msg, simws_ru.msg)",
                                "Slovak   (simwl_sk.msg, simws_sk.msg)"}));
  // Row 2 is Russian, the language named by both files in the options.
  EXPECT_EQ(m.SelectedLanguage(), 2);
  // Each language's files are checked in its own form; "pl" lacks its short
  // file.
  const std::vector<std::pair<std::string, int>> german = {{"simwl_de.msg", 32},
                                                           {"simws_de.msg", 32}};
  // German's two files are checked together, one after the other, with format 32, while Russian's
  // short file is checked with format 16.
  EXPECT_NE(std::search(folder.checked.begin(), folder.checked.end(), german.begin(), german.end()),
            folder.checked.end());
  EXPECT_NE(std::find(folder.checked.begin(), folder.checked.end(),
                      std::pair<std::string, int>{"simws_ru.msg", 16}),
            folder.checked.end());
  // The missing short file of "pl" is still checked, and it fails because it is not in the folder.
  EXPECT_NE(std::find(folder.checked.begin(), folder.checked.end(),
                      std::pair<std::string, int>{"simws_pl.msg", 16}),
            folder.checked.end());
  // Clearing the lists empties the language rows again.
  m.ClearLists();
  EXPECT_TRUE(m.Languages().empty());
}

// The notice depends only on whether the short file changes, compared in any case; the stored
// names come back in lower case. Choosing English stores the long English file and an empty short
// file. The choice is still applied after the lists have been cleared.
TEST(GeneralOptionsModel, RestartNoticeOnlyForAnotherShortFile) {
  FakeFolder folder;
  folder.files = {"simwl_de.msg", "simws_de.msg", "simwl_sk.msg", "simws_sk.msg"};
  struct Case {
    std::string long_before, short_before;
    int choose;  // row: 0 English, 1 German, 2 Slovak
    bool notice;
    std::string long_after, short_after;
  };
  const std::vector<Case> cases = {
      {"siml_en.msg", "", 0, false, "siml_en.msg", ""},
      {"siml_en.msg", "", 1, true, "simwl_de.msg", "simws_de.msg"},
      {"simwl_de.msg", "simws_de.msg", 1, false, "simwl_de.msg", "simws_de.msg"},
      {"simwl_de.msg", "SIMWS_DE.MSG", 1, false, "simwl_de.msg", "simws_de.msg"},
      {"simwl_de.msg", "simws_de.msg", 2, true, "simwl_sk.msg", "simws_sk.msg"},
      {"simwl_de.msg", "simws_de.msg", 0, true, "siml_en.msg", ""},
  };
  for (const Case& c : cases) {
    ProgramOptions o;
    o.LanguageFileL = c.long_before;
    o.LanguageFileS = c.short_before;
    GeneralOptionsModel m;
    m.Open(o);
    m.FillLists(folder);
    m.SelectLanguage(c.choose);
    m.ClearLists();  // the dialog closes before the options are applied
    EXPECT_EQ(m.Apply(o).restart_notice, c.notice) << c.short_before << " " << c.choose;
    EXPECT_EQ(o.LanguageFileL, c.long_after);
    EXPECT_EQ(o.LanguageFileS, c.short_after);
  }
}

// Help rows come from the names that match the pattern and have a known language code, sorted by
// language name; "zz", the "~" copy and "index.html" are left out. The row selected is the one
// whose code matches the configured help file, even when that file lies in another folder.
TEST(GeneralOptionsModel, HelpListOffersKnownLanguagesAndSelectsTheConfiguredOne) {
  FakeFolder folder;
  folder.help_files = {"kestrosim_sk.html", "kestrosim_en.html",  "kestrosim_zz.html",
                       "kestrosim_de.html", "kestrosim_en.html~", "index.html"};
  ProgramOptions o;
  o.HelpFile = "/elsewhere/vero_sk.hlp";
  GeneralOptionsModel m;
  m.Open(o);
  m.FillLists(folder);
  std::vector<std::string> texts;
  for (const HelpChoice& h : m.HelpFiles()) texts.push_back(h.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"English   (kestrosim_en.html)",
                                             "German   (kestrosim_de.html)",
                                             "Slovak   (kestrosim_sk.html)"}));
  EXPECT_EQ(m.SelectedHelp(), 2);
  // Keeping the selection keeps the configured file.
  ProgramOptions kept = o;
  // The path is kept unchanged, folder included, when the selection stays on the configured
  // language.
  EXPECT_FALSE(m.Apply(kept).help_changed);
  EXPECT_EQ(kept.HelpFile, "/elsewhere/vero_sk.hlp");
  m.SelectHelp(1);
  EXPECT_EQ(m.SelectedHelp(), 1);
  EXPECT_TRUE(m.Apply(o).help_changed);
  // A changed selection stores HelpPath of the chosen code, so the configured folder is replaced.
  EXPECT_EQ(o.HelpFile, "/p/vero_de.hlp");
}

// Row 0, English, gives the program's own contact; any other row gives the header contact of its
// long file, and a row beyond the list gives an empty contact.
TEST(GeneralOptionsModel, ContactIsTheProgramsForEnglishAndTheHeadersOtherwise) {
  FakeFolder folder;
  folder.files = {"simwl_de.msg", "simws_de.msg"};
  folder.headers["simwl_de.msg"] = {"Hans\nBerlin", "", "", "hans@example.org", ""};
  const LanguageContact own{"Kestro support", "+1", "+2", "support@example.com", "example.com"};
  GeneralOptionsModel m;
  m.Open(ProgramOptions{});
  m.FillLists(folder);
  EXPECT_EQ(m.Contact(0, folder, own), own);
  EXPECT_EQ(m.Contact(1, folder, own), folder.headers["simwl_de.msg"]);
  EXPECT_EQ(m.Contact(5, folder, own), LanguageContact{});
}

TEST(GeneralOptionsModel, CheckTableRowsOpenAndApplyTheirOptions) {
  // Each row has a field name, a caption and a function that returns the option's flag by
  // reference, so Open and Apply can use the same row for reading and for writing.
  static const OptionCheck rows[] = {
      {"checkAssociation", "Check file association",
       [](ProgramOptions& o) -> bool& { return o.CheckFileAssociation; }},
      {"checkSplit", "Split buttons",
       [](ProgramOptions& o) -> bool& { return o.SplitButtonsVisible; }},
  };
  ProgramOptions o;
  o.CheckFileAssociation = false;
  o.SplitButtonsVisible = true;
  GeneralOptionsModel m(rows);
  m.Open(o);
  // The check fields hold 0 or 1 in the order of the rows.
  EXPECT_EQ(m.fields.checks, (std::vector<char>{0, 1}));
  m.fields.checks = {1, 0};
  m.Apply(o);
  EXPECT_TRUE(o.CheckFileAssociation);
  EXPECT_FALSE(o.SplitButtonsVisible);
}

// The program's own rows reach watch mode and incremental download.
TEST(GeneralOptionsModel, ProgramRowsReachWatchModeAndIncrementalDownload) {
  GeneralOptionsModel m;
  // Without a table of its own, the model uses the program's two rows.
  ASSERT_EQ(m.Checks().size(), 2u);
  EXPECT_STREQ(m.Checks()[0].name, "checkWatchMode");
  EXPECT_STREQ(m.Checks()[1].name, "checkIncrementalDownload");
  ProgramOptions o;
  o.Load.WatchMode = true;
  m.Open(o);
  EXPECT_EQ(m.fields.checks, (std::vector<char>{1, 0}));
  m.fields.checks = {0, 1};
  m.Apply(o);
  EXPECT_FALSE(o.Load.WatchMode);
  EXPECT_TRUE(o.IncrementalDownload);
}

TEST(GeneralOptionsModel, CodeOfNameMatchesThePatternExactly) {
  struct Case {
    std::string name, pattern, code;
  };
  // The two "?" characters match exactly two characters in any case, while every other character
  // must match exactly, case included; an extra character or trailing text gives "".
  for (const Case& c : std::vector<Case>{{"simwl_de.msg", "simwl_??.msg", "de"},
                                         {"simwl_DE.msg", "simwl_??.msg", "DE"},
                                         {"SIMWL_de.msg", "simwl_??.msg", ""},
                                         {"simwl_deu.msg", "simwl_??.msg", ""},
                                         {"simwl_de.msgx", "simwl_??.msg", ""},
                                         {"vero_en.hlp", "vero_??.hlp", "en"}})
    EXPECT_EQ(CodeOfName(c.name, c.pattern), c.code) << c.name;
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// Builds a language file: a comment, a header block that names the file, the program version, any
// extra header lines, and one section whose text holds a byte outside ASCII.
std::string LanguageFile(const std::string& name, const std::string& extra = "") {
  return "; German\r\n[_HEADER_]\r\nfile=" + name + "\r\nSIMver=1.18\r\n" + extra +
         "[_HEADER_END_]\r\n[Open]\r\n\"\xD6" + "ffnen\"\r\n";
}

// The program folder on disk: the language files that pass their check, the
// contact from a header in the file's code page, the help sets of the help
// folder and the help file name they configure.
TEST(ProgramOptionsFolder, ListsChecksAndReadsTheProgramFolder) {
  test::TempFolder dir;
  test::WriteBytes(
      dir.File("simwl_de.msg"),
      test::Stamped(LanguageFile("simwl_de.msg",
                                 "ContactAddress=J\xFCrgen\\nBerlin\r\nEMAIL=j@example.org\r\n")));
  test::WriteBytes(dir.File("simws_de.msg"), test::Stamped(LanguageFile("simws_de.msg")));
  // A file whose check value does not match, one made for another name.
  std::string broken = test::Stamped(LanguageFile("simwl_sk.msg"));
  // Flipping one bit after stamping makes the file's content differ from what its check value was
  // computed over.
  broken[3] ^= 1;
  test::WriteBytes(dir.File("simwl_sk.msg"), broken);
  // The content is valid but names another file, so the header no longer matches the file it is
  // stored in.
  test::WriteBytes(dir.File("simws_cs.msg"), test::Stamped(LanguageFile("simws_de.msg")));
  std::filesystem::create_directories(dir / "help");
  std::filesystem::create_directories(dir / "simwl_ru.msg");  // a folder is no file
  test::WriteBytes((dir / "help" / "kestrosim_en.html").string(), "<h1>x</h1>");

  ProgramOptionsFolder folder({dir.path(), false, "1.18"});
  // Only regular files are listed, so the "help" and "simwl_ru.msg" folders are left out; the
  // order is not fixed, which is why the list is sorted.
  std::vector<std::string> names = folder.FileNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"simwl_de.msg", "simwl_sk.msg", "simws_cs.msg",
                                             "simws_de.msg"}));
  const LanguageRecord german = FindLanguage("de");
  EXPECT_TRUE(folder.LanguageFilePasses("simwl_de.msg", german));
  EXPECT_TRUE(folder.LanguageFilePasses("simws_de.msg", german));
  EXPECT_FALSE(folder.LanguageFilePasses("simwl_sk.msg", FindLanguage("sk")));
  EXPECT_FALSE(folder.LanguageFilePasses("simws_cs.msg", FindLanguage("cs")));
  // A file that does not exist fails the check.
  EXPECT_FALSE(folder.LanguageFilePasses("simws_fr.msg", FindLanguage("fr")));  // missing

  const LanguageContact c = folder.HeaderContact("simwl_de.msg", german);
  EXPECT_EQ(c.address, "J\xC3\xBCrgen\nBerlin");  // code page 1252 read as UTF-8
  EXPECT_EQ(c.email, "j@example.org");
  EXPECT_EQ(c.phone, "");
  // A file that does not exist gives an empty contact.
  EXPECT_EQ(folder.HeaderContact("simwl_xx.msg", german), LanguageContact{});

  EXPECT_EQ(folder.HelpFileNames(), std::vector<std::string>{"kestrosim_en.html"});
  EXPECT_EQ(CodeOfName("kestrosim_en.html", folder.HelpPattern()), "en");
  // The help file path lies in the program folder itself and not in its help folder; HelpCode
  // reads the code back from such a path and gives "" for any other name.
  EXPECT_EQ(folder.HelpPath("sk"), (dir / "vero_sk.hlp").string());
  EXPECT_EQ(folder.HelpCode(folder.HelpPath("sk")), "sk");
  EXPECT_EQ(folder.HelpCode("/x/help.html"), "");

  // Through the model: German is offered, Slovak is not.
  GeneralOptionsModel m;
  m.Open(ProgramOptions{});
  m.FillLists(folder);
  // Only English and German remain, because the Slovak long file fails its check.
  ASSERT_EQ(m.Languages().size(), 2u);
  EXPECT_EQ(m.Languages()[1].text, "German   (simwl_de.msg, simws_de.msg)");
}

}  // namespace
}  // namespace ks
