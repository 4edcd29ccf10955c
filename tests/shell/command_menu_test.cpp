// The command table and the menu tree built from it: lookups, the build
// order and its edge cases, shortcuts and hints, enabling, the recent files
// and the tool bar marks.
#include "shell/command_menu.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "common/help_contexts.hpp"
#include "headless_driver.hpp"
#include "platform/posix_config_file_io.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "shell/help_files.hpp"
#include "shell/menu_windows.hpp"
#include "shell/recent_files.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

// Every item below `menu`, depth first.
void Walk(const MenuItem& menu, const std::function<void(const MenuItem&)>& fn) {
  // Pre-order: each item is passed to fn before its children, and siblings are visited in menu
  // order.
  for (const auto& item : menu.items) {
    fn(*item);
    Walk(*item, fn);
  }
}

struct BuiltMenus {
  // The main menus are built before the device menu, which gets the recent files for its reload
  // submenu. texts is declared before menus, so it is built before menus takes it.
  explicit BuiltMenus(const std::vector<RecentFile>& recent = {}) {
    menus.BuildMainMenus();
    menus.BuildDeviceMenu(recent);
  }
  TextService texts;
  CommandMenu menus{texts};
};

// Captions of the direct children only; a "-" caption is a separator.
std::vector<std::string> Captions(const MenuItem& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item->caption);
  return out;
}

TEST(CommandMenu, BuildsTheMenusInTheirOrderWithOneOptionsMenu) {
  BuiltMenus b;
  EXPECT_EQ(Captions(b.menus.Main()),
            (std::vector<std::string>{"&File", "&Device", "&Buffer", "O&ptions", "&Help"}));
  EXPECT_EQ(Captions(*b.menus.Find(kCmdFileMenu)),
            (std::vector<std::string>{"&Load...", "Reload", "-", "&Save...", "-",
                                      "Exit with&out save..."}));
  // "Save options" joins the Options menu built before, after its separator.
  EXPECT_EQ(
      Captions(*b.menus.Find(kCmdOptionsMenu)),
      (std::vector<std::string>{"&General options", "View", "&Log file", "-", "S&ave options"}));
  EXPECT_EQ(Captions(*b.menus.Find(kCmdView)), (std::vector<std::string>{"Main toolbar"}));
  // The Main toolbar item in the View menu starts checked.
  EXPECT_TRUE(b.menus.Find(kCmdMainToolbar)->checked);
  // "Additional toolbar" exists only in the tool bar pop-up menu.
  EXPECT_EQ(b.menus.Find(kCmdAdditionalToolbar), nullptr);
  EXPECT_EQ(Captions(b.menus.ToolbarPopup()),
            (std::vector<std::string>{"Main toolbar", "Additional toolbar"}));
  for (const auto& item : b.menus.ToolbarPopup().items) {
    EXPECT_TRUE(item->checked);
    EXPECT_EQ(item->hint, "Show/hide specified toolbar");
  }
  // Every top-level menu is in group 1 and uses its own command id as its help context.
  for (const auto& top : b.menus.Main().items) {
    EXPECT_EQ(top->group, 1) << top->caption;
    EXPECT_EQ(top->help_context, top->id) << top->caption;
  }
  // Only the first "Log. sim#" item starts enabled; two items are hidden.
  EXPECT_TRUE(b.menus.Find(kCmdLogSim1)->enabled);
  for (int id : {kCmdLogSim2, kCmdLogSim3, kCmdLogSim4}) EXPECT_FALSE(b.menus.Find(id)->enabled);
  for (int id : {kCmdInternalInfo, kCmdServiceMode}) EXPECT_FALSE(b.menus.Find(id)->visible);
}

TEST(CommandMenu, AddTopMenuReturnsTheMenuOfTheSameCaption) {
  TextService texts;
  CommandMenu m(texts);
  MenuItem* options = m.AddTopMenu(m.Main(), 0, 33, 1, "hint", "O&ptions");
  m.AddTopMenu(m.Main(), CommandMenu::kAppend, 10000, 1, "hint", "&Help");
  // A top menu whose caption is already present is returned as it is, even with another position,
  // id and hint. Nothing new is added, so two top menus remain.
  EXPECT_EQ(m.AddTopMenu(m.Main(), 1, 34, 1, "other hint", "O&ptions"), options);
  EXPECT_EQ(m.Main().Count(), 2);
  // A position below the count inserts, another one appends.
  m.AddTopMenu(m.Main(), 1, 21, 1, "", "&Device");
  m.AddTopMenu(m.Main(), 7, 2, 1, "", "&Buffer");
  EXPECT_EQ(Captions(m.Main()),
            (std::vector<std::string>{"O&ptions", "&Device", "&Help", "&Buffer"}));
  // Building the main menus after an Options menu exists keeps that one.
  CommandMenu again(texts);
  again.AddTopMenu(again.Main(), 0, kCmdOptionsMenu, 1, "", "O&ptions");
  again.BuildMainMenus();
  again.BuildDeviceMenu({});
  int options_menus = 0;
  for (const auto& top : again.Main().items) options_menus += top->caption == "O&ptions";
  EXPECT_EQ(options_menus, 1);
  // The Options menu made earlier is reused, and afterwards it holds only "S&ave options".
  EXPECT_EQ(Captions(*again.Find(kCmdOptionsMenu)), (std::vector<std::string>{"S&ave options"}));
}

TEST(CommandMenu, FindMenuItemSearchesFourLevelsChildrenFirst) {
  TextService texts;
  CommandMenu m(texts);
  MenuItem* level = &m.Main();
  std::vector<MenuItem*> chain;
  // Five nested levels with ids 101 to 105, each level the only child of the one before.
  for (int depth = 1; depth <= 5; ++depth) {
    level = m.AddMenuItem(*level, CommandMenu::kAppend, 100 + depth, false, true, "", "h", "x");
    chain.push_back(level);
  }
  EXPECT_EQ(m.Find(104), chain[3]);
  EXPECT_EQ(m.Find(105), nullptr);  // fifth level
  // An item and its own child with one tag: the child is found first; an
  // earlier sibling comes before a later one's children.
  MenuItem* parent = m.AddMenuItem(m.Main(), 0, 777, false, true, "", "", "parent");
  // Position 0 inserts at the front, so the child is the parent's only item.
  m.AddMenuItem(*parent, 0, 777, false, true, "", "", "child");
  EXPECT_EQ(m.Find(777)->caption, "child");
  MenuItem* later = m.AddMenuItem(m.Main(), CommandMenu::kAppend, 888, false, true, "", "", "a");
  m.AddMenuItem(*later, 0, 999, false, true, "", "", "later child");
  // This is inserted at the front of Main, before the 888 item whose child also has id 999, so the
  // search reaches it first.
  m.AddMenuItem(m.Main(), 0, 999, false, true, "", "", "earlier sibling");
  EXPECT_EQ(m.Find(999)->caption, "earlier sibling");
  // A separator is a disabled "-" item.
  MenuItem* sep = m.AddSeparator(*chain[0], 0);
  EXPECT_TRUE(sep->IsSeparator());
  EXPECT_FALSE(sep->enabled);
}

TEST(CommandMenu, ShortcutsAreUniqueAndVisibleItemsHaveHintsFromTheTable) {
  BuiltMenus b;
  std::map<std::string, int> shortcuts;
  int items = 0;
  // ASSERT_NE inside the lambda returns only from the lambda, so the walk still visits the
  // remaining items.
  Walk(b.menus.Main(), [&](const MenuItem& item) {
    if (item.IsSeparator()) return;
    ++items;
    const CommandInfo* row = FindCommand(item.id);
    ASSERT_NE(row, nullptr) << item.id;
    if (item.visible) {
      EXPECT_FALSE(item.hint.empty()) << item.caption;
    }
    // Items with ids from kCmdReloadRecentFirst up are only checked for a table row and a hint.
    // Items below that id must match their row's caption, hint and shortcut exactly.
    if (item.id < kCmdReloadRecentFirst) {
      EXPECT_EQ(item.caption, row->caption);
      EXPECT_EQ(item.hint, row->hint);
      EXPECT_EQ(item.shortcut, row->shortcut);
    }
    if (!item.shortcut.empty()) {
      // emplace fails on a shortcut that is already in the map, and the message then names both
      // ids.
      EXPECT_TRUE(shortcuts.emplace(item.shortcut, item.id).second)
          << item.shortcut << " on " << item.id << " and " << shortcuts[item.shortcut];
    }
  });
  EXPECT_GT(items, 30);
  // Every tool button has a hint; the suffix follows the translated hint.
  for (const ToolButtonInfo& button : ToolButtonTable()) {
    // toolbtnFileHistory is left out of the hint check.
    if (button.name == "toolbtnFileHistory") continue;
    EXPECT_FALSE(ToolButtonHint(button, b.texts).empty()) << button.name;
  }
  // The shortcut text in parentheses comes after the translated hint, as for Load (F3) and Reset
  // (F7/F8). A button with no shortcut gets the bare hint.
  EXPECT_EQ(ToolButtonHint(*FindToolButton("ToolBtnLoad"), b.texts),
            "Analyzing format and loading file from disk to buffer by selected format (F3)");
  EXPECT_EQ(ToolButtonHint(*FindToolButton("toolBtnChecksumBuffer"), b.texts),
            "Get checksum of selected part of buffer");
  EXPECT_EQ(ToolButtonHint(*FindToolButton("SimResetSpeedButton1"), b.texts),
            "Turn on/off RESET of current logical simulator (On:F7/Off:F8)");
}

TEST(CommandMenu, LogSimItemsFollowTheConfiguredSimulators) {
  BuiltMenus b;
  const bool configured[4] = {false, true, false, true};
  // configured[i] belongs to logical simulator i + 1, so only the items for simulators 2 and 4 end
  // up enabled.
  b.menus.UpdateLogSimItems(configured);
  for (int lsim = 1; lsim <= 4; ++lsim)
    EXPECT_EQ(b.menus.Find(LogSimCommand(lsim))->enabled, configured[lsim - 1]) << lsim;
}

RecentFile File(std::string name, int format = 1) {
  return RecentFile{std::move(name), format, 0, 0xFF};
}

TEST(RecentFiles, ListAndMenus) {
  struct Case {
    const char* what;
    std::vector<std::string> loads;
    std::vector<std::string> expected;  // newest first
  };
  // The list keeps seven entries, newest first. A name that matches an entry regardless of letter
  // case replaces it at the top with the new spelling; the trailing blank of "/D/A.HEX " does not
  // prevent the match but stays in the stored name. Names with an empty file part, such as "/d/"
  // and "", are not recorded.
  const std::vector<Case> cases = {
      {"eight different loads leave seven, newest first",
       {"/d/1.hex", "/d/2.hex", "/d/3.hex", "/d/4.hex", "/d/5.hex", "/d/6.hex", "/d/7.hex",
        "/d/8.hex"},
       {"/d/8.hex", "/d/7.hex", "/d/6.hex", "/d/5.hex", "/d/4.hex", "/d/3.hex", "/d/2.hex"}},
      {"a listed file in other letter case moves to the top",
       {"/d/a.hex", "/d/b.hex", "/d/c.hex", "/D/A.HEX "},
       {"/D/A.HEX ", "/d/c.hex", "/d/b.hex"}},
      {"an empty name part is ignored",
       {"/d/a.hex", "/d/", "", "/d/b.hex"},
       {"/d/b.hex", "/d/a.hex"}},
  };
  for (const Case& c : cases) {
    std::vector<RecentFile> list;
    for (const std::string& name : c.loads) RecordRecentFile(list, File(name));
    std::vector<std::string> names;
    for (const RecentFile& r : list) names.push_back(r.Name);
    EXPECT_EQ(names, c.expected) << c.what;
  }
  // The entry takes the values of its latest load.
  std::vector<RecentFile> list;
  RecordRecentFile(list, File("/d/a.hex", 1));
  RecordRecentFile(list, File("/d/b.hex", 1));
  // A later load of the same file in another case also brings its own values, and the list still
  // has two entries.
  RecordRecentFile(list, RecentFile{"/D/a.hex", 3, 16, 31});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (RecentFile{"/D/a.hex", 3, 16, 31}));

  // The submenu: "&n   name" with ids 16001.., and the pop-up's copies.
  BuiltMenus b(list);
  const MenuItem& reload = *b.menus.Find(kCmdReloadMenu);
  EXPECT_TRUE(reload.enabled);
  ASSERT_EQ(reload.Count(), 2);
  // A caption is "&", the 1-based place, three blanks and the name. Ids run from 16001 in list
  // order.
  EXPECT_EQ(reload.At(0).caption, "&1   /D/a.hex");
  EXPECT_EQ(reload.At(0).id, 16001);
  EXPECT_EQ(reload.At(1).id, 16002);
  EXPECT_EQ(reload.At(1).hint, "Reloads a recently loaded or saved project or file.");
  // The recent-files pop-up holds its own items with the same entries.
  ASSERT_EQ(b.menus.RecentPopup().Count(), 2);
  EXPECT_EQ(b.menus.RecentPopup().At(1).caption, "&2   /d/b.hex");
  // No entries: one disabled "<no files>" item.
  BuiltMenus empty;
  const MenuItem& none = *empty.menus.Find(kCmdReloadMenu);
  // Even with no entries there is one item, and it uses the first id.
  ASSERT_EQ(none.Count(), 1);
  EXPECT_EQ(none.At(0).caption, "<no files>");
  EXPECT_EQ(none.At(0).id, 16001);
  EXPECT_FALSE(none.At(0).enabled);
  EXPECT_FALSE(empty.menus.RecentPopup().At(0).enabled);
}

TEST(RecentFiles, SurviveARestart) {
  test::TempFolder dir;
  const std::string file = (dir / "kestrosim.INI").string();
  PosixConfigFileIo io;
  ProgramOptions before;
  // Four loads where the last matches the first regardless of case, which leaves three entries.
  for (const char* name : {"/d/a.hex", "/d/b.s19", "/d/c.bin", "/D/A.HEX"})
    RecordRecentFile(before.RecentFiles, File(name, 3));
  {
    ConfigStore store{io};
    // The first store is scoped, so it is gone before a second store reads the same file.
    ASSERT_TRUE(SaveOptions(store, file, before));
  }
  ConfigStore store{io};
  ProgramOptions after;
  LoadOptions(store, file, dir.path(), after);
  EXPECT_EQ(after.RecentFiles, before.RecentFiles);
  BuiltMenus menus(after.RecentFiles);
  // After reading back, the reload menu lists the three entries newest first, with the last
  // spelling of the case-matched name.
  EXPECT_EQ(Captions(*menus.menus.Find(kCmdReloadMenu)),
            (std::vector<std::string>{"&1   /D/A.HEX", "&2   /d/c.bin", "&3   /d/b.s19"}));
}

TEST(ViewMarks, FollowTheToolBars) {
  struct Case {
    bool main, additional, logos;
    ViewMarks expected;
  };
  // The expected fields in order are: main checked, additional checked, logos change, show logo,
  // show alternative logo. With logos on, the logo shows when either tool bar is shown, and the
  // alternative logo shows when neither is. With logos off, all marks are false.
  const Case cases[] = {
      {true, false, true, {true, false, true, true, false}},
      {false, true, true, {false, true, true, true, false}},
      {false, false, true, {false, false, true, false, true}},
      {false, false, false, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    const ViewMarks m = ComputeViewMarks(c.main, c.additional, c.logos);
    EXPECT_EQ(m.main_checked, c.expected.main_checked);
    EXPECT_EQ(m.additional_checked, c.expected.additional_checked);
    EXPECT_EQ(m.logos_change, c.expected.logos_change);
    EXPECT_EQ(m.show_logo, c.expected.show_logo);
    EXPECT_EQ(m.show_alternative_logo, c.expected.show_alternative_logo);
  }
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// Every help set shipped has a place for every command of the table and
// every window that asks for a context of its own; the search finds sections
// by words of their titles.
TEST(HelpSet, CoversEveryCommandAndWindowAndSearches) {
  int sets = 0;
  // KS_BIN_DIR is a compile-time string. Each .html file in its help folder is one help set, and
  // each set must resolve every command and window context to that id's own anchor.
  for (const auto& entry : std::filesystem::directory_iterator(KS_BIN_DIR "/help")) {
    if (entry.path().extension() != ".html") continue;
    SCOPED_TRACE(entry.path().string());
    ++sets;
    std::ifstream set(entry.path());
    const HelpIndex set_index = ReadHelpIndex(
        std::string((std::istreambuf_iterator<char>(set)), std::istreambuf_iterator<char>()));
    // Every set needs a "contents" anchor.
    EXPECT_TRUE(set_index.anchors.count("contents"));
    for (const CommandInfo& c : CommandTable())
      EXPECT_EQ(ResolveHelpContext(set_index, c.id), HelpAnchor(c.id)) << c.id;
    for (int context : kWindowHelpContexts)
      EXPECT_EQ(ResolveHelpContext(set_index, context), HelpAnchor(context)) << context;
  }
  EXPECT_GE(sets, 1);

  std::ifstream in(KS_BIN_DIR "/help/kestrosim_en.html");
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(html.empty());
  const HelpIndex index = ReadHelpIndex(html);
  EXPECT_EQ(ResolveHelpContext(index, 4242), "");  // no page: the contents
  std::vector<std::string> titles;
  // The search matches words of the section titles. The partial word "o" matches both ON and OFF,
  // and the results come in that order.
  for (const HelpSection& s : SearchHelp(index, "reset o")) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Reset ON (F7)", "Reset OFF (F8)"}));
  EXPECT_EQ(SearchHelp(index, "no such words").size(), 0u);
  // An empty query matches every section.
  EXPECT_EQ(SearchHelp(index, "").size(), index.sections.size());
}

TEST(HelpSet, VariantsAndTheirFiles) {
  struct Case {
    HelpVariant variant;
    const char* language;
  };
  // Both S and SK map to the "sk" language.
  for (const Case& c : {Case{HelpVariant::E, "en"}, Case{HelpVariant::S, "sk"},
                        Case{HelpVariant::SK, "sk"}, Case{HelpVariant::SL, "sl"}})
    EXPECT_EQ(HelpLanguage(c.variant), c.language);
  EXPECT_EQ(VariantOfHelpFile("/opt/k/vero_sk.hlp"), HelpVariant::SK);
  // The variant is read from the file name regardless of letter case.
  EXPECT_EQ(VariantOfHelpFile("/opt/k/VERO_SL.HLP"), HelpVariant::SL);
  EXPECT_EQ(VariantOfHelpFile("/opt/k/vero_en.hlp"), HelpVariant::E);
  // SK does not get a set of its own here; the chosen path is the English set in KS_BIN_DIR.
  EXPECT_EQ(ChooseHelpSet(KS_BIN_DIR, HelpVariant::SK), HelpSetPath(KS_BIN_DIR, "en"));
}

}  // namespace
}  // namespace ks
