/*
 * Tests the file dialog's model functions, which take plain strings, indexes and an existence
 * callback instead of a real dialog, so each can be checked from a table of cases. The tests cover
 * history lists, history picks, the missing-file warning, filter masks, extension changes on a
 * type switch, the bottom panel's layout, and the range and name checks on close, one test apiece.
 * Every table case runs under SCOPED_TRACE, so a failure names its row.
 */
#include "files/file_dialog_model.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "files/load_save_commands.hpp"

namespace ks {
namespace {

using Items = std::vector<std::string>;

TEST(FileDialogModel, HistoryListStartsWithTheShownFolder) {
  // Both "/w" and "/w/" are present, so the folder counts as existing whichever spelling the model
  // asks about; "/gone" is there in neither form.
  const std::set<std::string> existing = {"/w", "/w/", "/a/", "/b/"};
  const auto exists = [&](const std::string& d) { return existing.count(d) > 0; };
  struct Case {
    const char* what;
    const char* folder;
    Items history;
    Items items;
  };
  // Each listed item ends in "/" and the shown folder comes first, as "" when it is missing;
  // repeats of it and blank entries are dropped, while history entries that are missing are kept.
  const std::vector<Case> cases = {
      {"folder first, then the history", "/w", {"/a", "/b"}, {"/w/", "/a/", "/b/"}},
      {"the shown folder is not repeated", "/w", {"/a", "/w", "/b"}, {"/w/", "/a/", "/b/"}},
      {"a missing folder gives an empty first item", "/gone", {"/a"}, {"", "/a/"}},
      {"no folder, no history", "", {}, {""}},
      {"blank entries are left out", "/w", {" ", "/a"}, {"/w/", "/a/"}},
      {"missing history entries stay listed", "/w", {"/gone"}, {"/w/", "/gone/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildHistoryList(c.folder, c.history, exists), c.items);
  }
}

TEST(FileDialogModel, PickingAHistoryEntry) {
  const TextService texts;
  // Only "/a/" exists, so index 1 navigates, while index 2 points at a missing folder and must
  // give a message naming it instead of navigating.
  const auto exists = [](const std::string& d) { return d == "/a/"; };
  const Items items = {"/w/", "/a/", "/gone/"};
  EXPECT_EQ(PickHistoryEntry(items, 1, exists, texts).navigate_to, "/a/");
  // The shown folder and indexes outside the list do nothing.
  for (int index : {-1, 0, 3}) {
    // Index 0 is the shown folder itself; -1 and 3 fall outside the three items.
    const HistoryPick p = PickHistoryEntry(items, index, exists, texts);
    EXPECT_TRUE(p.navigate_to.empty() && p.message.empty()) << index;
  }
  const HistoryPick gone = PickHistoryEntry(items, 2, exists, texts);
  EXPECT_TRUE(gone.navigate_to.empty());
  EXPECT_NE(gone.message.find("/gone/"), std::string::npos) << gone.message;
}

TEST(FileDialogModel, PreviewWarnsAboutAMissingFile) {
  const TextService texts;
  EXPECT_EQ(PreviewWarning("/x/a.hex", true, texts), "");
  EXPECT_EQ(PreviewWarning("/x/a.hex", false, texts),
            "/x/a.hex\r\nFile not found.\r\nPlease verify the correct file name was given.");
}

// Entries count from 1: in the load filter entry 1 is "*.*", 3 is "*.HEX" and 9 is the
// three-pattern mask, while 0 and 10 give an empty mask.
TEST(FileDialogModel, FilterMaskIsTheSecondFieldOfAnEntry) {
  const TextService texts;
  const std::string load = BuildFilter(texts, FileMasks{}, true);
  EXPECT_EQ(FilterMask(load, 1), "*.*");
  EXPECT_EQ(FilterMask(load, 3), "*.HEX");
  EXPECT_EQ(FilterMask(load, 8), "*.ASC");
  EXPECT_EQ(FilterMask(load, 9), "*.elf *.axf *.out");
  EXPECT_EQ(FilterMask(load, 10), "");
  EXPECT_EQ(FilterMask(load, 0), "");
  EXPECT_EQ(FilterMask("Program files|*", 1), "*");  // last field without "|"
}

TEST(FileDialogModel, TypeChangeReplacesTheExtension) {
  const TextService texts;
  const std::string save =
      BuildFilter(texts, FileMasks{}, false);  // 1 Binary *.*, 2 IntelHEX *.HEX
  struct Case {
    const char* what;
    const char* field;
    std::string filter;
    int index;
    const char* last_selected;
    const char* result;
  };
  // Traced: "DATA.BIN" switched to entry 2 ("*.HEX") becomes "DATA.HEX"; back to entry 1 ("*.*")
  // it copies the selected file's ".bin", or drops the extension when nothing is selected. A mask
  // with control characters or a path separator, or an index with no entry, leaves the name as it
  // was, and blanks around a mask are ignored.
  const std::vector<Case> cases = {
      {"Binary to IntelHEX", "DATA.BIN", save, 2, "", "DATA.HEX"},
      {"back to Binary takes the selected file's", "DATA.HEX", save, 1, "/x/old.bin", "DATA.bin"},
      {"Binary with nothing selected drops it", "DATA.HEX", save, 1, "", "DATA"},
      {"a name without extension gets one", "DATA", save, 4, "", "DATA.MOT"},
      {"a listed file keeps its letter case", "prog.hex", save, 2, "", "prog.hex"},
      {"only the last component counts", "v1.2/DATA", save, 2, "", "v1.2/DATA.HEX"},
      {"a hidden file has no extension", ".cfg", save, 2, "", ".cfg.HEX"},
      {"an empty field stays empty", "", save, 2, "", ""},
      {"\"*\" keeps a selected program's name", "run.sh", "Programs|*|", 1, "/x/run.sh", "run.sh"},
      {"blanks around the mask", "A.BIN", "x| *.TEK |", 1, "", "A.TEK"},
      {"control characters in the mask", "A.BIN", "x|*.H\x01X|", 1, "", "A.BIN"},
      {"a separator in the mask", "A.BIN", "x|../*.HEX|", 1, "", "A.BIN"},
      {"no such entry", "A.BIN", save, 12, "", "A.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NameForType(c.field, c.filter, c.index, c.last_selected), c.result);
  }
}

TEST(FileDialogModel, BottomPanelByModeAndChoice) {
  const TextService texts;
  struct Case {
    FileDialogMode mode;
    bool automatic;
    int format;
    bool fields, list, group, range;
  };
  // Columns are mode, automatic detection and format code, then whether the fields, the format
  // list, the format group and the range show; among the loads only a manual Binary load shows the
  // range, and an automatic save shows the range without the list.
  const std::vector<Case> cases = {
      {kDialogLoad, true, kFormatBinary, true, true, false, false},
      {kDialogLoad, false, kFormatBinary, true, true, true, true},
      {kDialogLoad, false, kFormatIntelHex, true, true, true, false},
      {kDialogLoad, false, 99, true, true, true, false},
      {kDialogLoad, false, 7, true, true, true, false},  // ELF carries its addresses
      {kDialogSave, true, kFormatIntelHex, true, false, false, true},
      {kDialogPlainOpen, false, kFormatBinary, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << c.automatic << c.format);
    const ExtPanelState s = BottomPanel(c.mode, c.automatic, c.format, texts);
    EXPECT_EQ(s.fields, c.fields);
    EXPECT_EQ(s.format_list, c.list);
    EXPECT_EQ(s.format_group, c.group);
    EXPECT_EQ(s.range, c.range);
  }
  EXPECT_EQ(BottomPanel(kDialogLoad, true, 0, texts).caption, "Selected file format");
  EXPECT_EQ(BottomPanel(kDialogSave, true, 0, texts).caption, "Advanced save options");
  // A remembered choice below the count of 7 is kept; 7 and -1 lie outside it and fall back to 0.
  EXPECT_EQ(RecallFormatChoice(3, 7), 3);
  EXPECT_EQ(RecallFormatChoice(7, 7), 0);
  EXPECT_EQ(RecallFormatChoice(-1, 7), 0);
}

TEST(FileDialogModel, CloseChecks) {
  const TextService texts;
  struct Case {
    const char* what;
    const char* start;
    const char* end;
    bool ordered;
    bool ok;
    CloseFocus focus;
  };
  // Start and end are hex text compared without regard to case ("FF" equals "ff"); ordered demands
  // start <= end, an empty field reads as 0, seven digits are refused, and a bad field gets the
  // focus.
  const std::vector<Case> cases = {
      {"start above end", "100", "FF", true, false, CloseFocus::Start},
      {"start equals end", "FF", "ff", true, true, CloseFocus::None},
      {"order does not matter for loading", "100", "FF", false, true, CloseFocus::None},
      {"empty counts as 0", "", "10", true, true, CloseFocus::None},
      {"non-hex start", "12G", "FF", false, false, CloseFocus::Start},
      {"non-hex end", "0", "x", true, false, CloseFocus::End},
      {"seven digits", "0", "1000000", true, false, CloseFocus::End},
      {"control character", "0\t", "1\n", true, true, CloseFocus::None},  // blanks trimmed
      {"control character inside",
       "1\x02"
       "0",
       "FF", true, false, CloseFocus::Start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CloseCheck r = CheckRange(c.start, c.end, c.ordered, "Save buffer", texts);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.focus, c.focus);
    EXPECT_EQ(r.message.empty(), c.ok);
  }
  // The message for a reversed range is checked word for word, and a bad value's message must
  // quote the text as typed.
  const CloseCheck reversed = CheckRange("100", "FF", true, "Save buffer", texts);
  EXPECT_EQ(reversed.message,
            "Buffer start address value must be lower or equal to buffer end value.");
  EXPECT_EQ(reversed.caption, "Save project");
  EXPECT_NE(CheckRange("12G", "0", false, "Load file", texts).message.find("12G"),
            std::string::npos);

  // A name holding a control character (ESC here) fails and moves the focus to the name field.
  EXPECT_TRUE(CheckFileName("/x/DATA.HEX", "Save buffer", texts).ok);
  const CloseCheck bad = CheckFileName("DA\x1bTA.HEX", "Save buffer", texts);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.focus, CloseFocus::FileName);

  // RangeValue reads hex and caps it at the given limit: "FFFFFF" with limit 0x7FF gives 0x7FF,
  // and "" gives 0.
  EXPECT_EQ(RangeValue("7ff", 0xFFFF), 0x7FF);
  EXPECT_EQ(RangeValue("FFFFFF", 0x7FF), 0x7FF);
  EXPECT_EQ(RangeValue("", 0x7FF), 0);
}

}  // namespace
}  // namespace ks
