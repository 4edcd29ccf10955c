// The program's wiring: which roles it serves with real subsystems and which
// with the null objects of subsystems not plugged in yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "buffer/hex_grid_model.hpp"
#include "buffer/search.hpp"
#include "files/watch_mode.hpp"
#include "program/program.hpp"
#include "program/program_window.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "shell/headless_driver.hpp"
#include "shell/help_files.hpp"
#include "shell/main_controller.hpp"
#include "shell/progress_state.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// The menu side of the window: the menu tree, and what the commands asked.
class FakeMenuWindows final : public MenuWindows {
 public:
  explicit FakeMenuWindows(const TextService& texts) : menus(texts) {}
  CommandMenu& Menus() override { return menus; }
  void ShowHelpWindow(const std::string& file, const std::string& anchor, bool search) override {
    help.push_back({file, anchor, search});
  }
  void ShowAbout(const AboutInfo& info) override { about.push_back(info); }
  void ShowPinout(std::string_view, int code) override { pinouts.push_back(code); }
  bool ToolbarVisible(ToolBarKind bar) const override {
    return bar == ToolBarKind::Main ? main_bar : additional_bar;
  }
  void SetToolbarVisible(ToolBarKind bar, bool visible) override {
    (bar == ToolBarKind::Main ? main_bar : additional_bar) = visible;
  }
  bool LogosInUse() const override { return logos_in_use; }
  void ShowLogos(bool l, bool alternative) override {
    logo = l;
    alternative_logo = alternative;
  }
  void SetToolButtonLook(bool flat, bool hints, int delay) override {
    tool_looks.push_back({flat, hints, delay});
  }

  struct HelpShown {
    std::string file, anchor;
    bool search;
  };
  CommandMenu menus;
  std::vector<HelpShown> help;
  std::vector<AboutInfo> about;
  std::vector<int> pinouts;
  struct ToolLook {
    bool flat, hints;
    int delay;
    bool operator==(const ToolLook&) const = default;
  };
  std::vector<ToolLook> tool_looks;
  bool main_bar = true, additional_bar = false, logos_in_use = true;
  bool logo = true, alternative_logo = false;
};

class FakeProgramWindow final : public ProgramWindow,
                                public FileDialogRunner,
                                public SegmentPrompt,
                                public ScanPortsRunner {
 public:
  FakeProgramWindow(View& view, const TextService& texts) : menus(texts), view_(view) {}
  View& MainView() override { return view_; }
  void ShowAndRaise() override {}
  void SetResetButtonState(bool on) override { reset_button = on; }
  void ShowWatchState(bool on, std::string_view text) override {
    watch_state.emplace_back(on, std::string(text));
  }
  void ShowScanningWindow(bool visible) override { scanning_window.push_back(visible); }
  FileDialogRunner& FileDialogs() override { return *this; }
  void SetFileDialogHost(FileDialogHost&) override {}
  SegmentPrompt& SegmentQuestion() override { return *this; }
  ScanPortsRunner& PortDialog() override { return *this; }
  MenuWindows& MenuSide() override { return menus; }
  bool RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer&) override {
    load_dialog_dirs.push_back(setup.initial_dir);
    dialog_filters.push_back(setup.filter);
    return false;
  }
  bool RunSaveDialog(const FileDialogSetup&, FileDialogAnswer&) override { return false; }
  bool AskNewSegment(std::uint16_t&) override { return false; }
  bool Run(ScanPortsModel&) override { return false; }
  void ShowSimPanels(const SimulatorState&) override {}
  void SetPanelEvents(SimPanelEvents*) override {}
  bool RunLogicalSetup(LogicalSetupModel&, SimulatorState&, LogicalSetupHost&) override {
    return false;
  }
  bool RunPhysicalSetup(PhysicalSetupModel&, std::function<fsimtype()>) override { return false; }
  bool RunAdvancedOptions(AdvancedOptionsModel&, int, const logsimtype&) override { return false; }
  int RunSelectEprom(int, const logsimtype&, std::int32_t) override { return -1; }
  bool RunBlockDialog(BlockDialogModel&, DialogService&) override { return false; }
  bool RunEraseDialog(EraseDialogModel&) override { return false; }
  void RunChecksumDialog(ChecksumDialogModel&, BufferState&, MessageSink&) override {}
  SearchWindows* SearchDialogs() override { return search_windows; }
  SearchWindows* search_windows = nullptr;
  bool RunBufferEditor(const BufferEditorOpening& opening, BufferEditorHost& host) override {
    editor_openings.push_back(opening);
    if (in_editor) in_editor(host);
    return opening.n >= 10 && opening.n <= 0x1000000;
  }
  // What the user does while the editor is open.
  std::function<void(BufferEditorHost&)> in_editor;
  std::vector<BufferEditorOpening> editor_openings;
  // The print dialog is cancelled.
  struct CancelledPrint final : PrintDialogRunner {
    bool Run(PrintDialogModel&, const std::function<bool()>&) override { return false; }
  } print_dialog;
  PrintDialogRunner& PrintDialog() override { return print_dialog; }
  // The options dialog answers as `options_answer` says (cancelled without).
  bool RunGeneralOptions(GeneralOptionsModel& model,
                         const GeneralOptionsContext& context) override {
    ++options_runs;
    return options_answer ? options_answer(model, context) : false;
  }
  std::function<bool(GeneralOptionsModel&, const GeneralOptionsContext&)> options_answer;
  int options_runs = 0;
  bool reset_button = false;
  std::vector<std::pair<bool, std::string>> watch_state;
  std::vector<bool> scanning_window;          // each show (true) and hide (false)
  std::vector<std::string> load_dialog_dirs;  // the folder each Load dialog opened in
  std::vector<std::string> dialog_filters;    // of each Load dialog
  FakeMenuWindows menus;

 private:
  View& view_;
};

// The headless program's fakes, and the program wired over them.
struct WiredProgram {
  explicit WiredProgram(std::string dir = ".", std::vector<std::string> args = {},
                        bool unattended = true)
      : program{ProgramParts{{texts, clock, pump, log, messages, dialogs, progress, unattended},
                             window,
                             std::move(dir),
                             std::move(args)},
                state} {
    test::TraceSounds(dialogs, trace);
  }

  test::Trace trace;
  test::RecordingView view{trace};
  test::RecordingDialogs dialogs;
  test::RecordingMessages messages;
  test::RecordingLog log;
  TextService texts;
  FakeClock clock;
  Pump pump;
  ProgressCore progress{texts, pump, view};
  FakeProgramWindow window{view, texts};
  test::RecordingHalt halt;
  ProgramState state{StartupInfo{"./kestrosim", {}, ".", false, "./kestrosim.INI"}, halt, log,
                     messages, texts};
  Program program;
};

// A wired program with its controller, as the commands find it.
struct AttachedProgram : WiredProgram {
  explicit AttachedProgram(bool unattended = true) : WiredProgram(".", {}, unattended) {}

  test::RecordingMarker marker{trace};
  FixedWallClock wall{test::MakeTime(2026, 1, 2, 3, 4, 5)};
  MainController controller{ShellParts{view, program.Roles(), log, messages, dialogs, texts, halt,
                                       marker, clock, pump, wall},
                            state, StartupInfo{"./kestrosim", {}, ".", false, "./kestrosim.INI"}};
};

// The caption of the first main menu ("&File" in English).
std::string FirstMenuCaption(WiredProgram& w) {
  return w.window.menus.menus.Main().At(0).caption;
}

TEST(ProgramRoles, InterfaceTextsFollowALanguageReloadedAfterTheMenusWereBuilt) {
  WiredProgram w;
  ShellRoles roles = w.program.Roles();
  roles.menus.ApplyInterfaceTexts();  // before the menus exist: nothing to do
  roles.menus.BuildMenus();
  const std::string english = FirstMenuCaption(w);
  TextService shared = w.texts;  // the program's service: copies share the language
  shared.SetLanguage(FindLanguage("de"));
  shared.SetTable({{english, "&Datei"}});
  EXPECT_EQ(FirstMenuCaption(w), english);
  roles.menus.ApplyInterfaceTexts();
  EXPECT_EQ(FirstMenuCaption(w), "&Datei");
}

// Every command id of the menus, the pop-up menus and the tool buttons.
std::vector<int> IdsInMenusAndButtons(CommandMenu& menus) {
  std::vector<int> ids;
  std::function<void(const MenuItem&)> walk = [&](const MenuItem& menu) {
    for (const auto& item : menu.items) {
      if (!item->IsSeparator()) ids.push_back(item->id);
      walk(*item);
    }
  };
  walk(menus.Main());
  walk(menus.ToolbarPopup());
  walk(menus.RecentPopup());
  for (const ToolButtonInfo& b : ToolButtonTable())
    if (b.id != 0) ids.push_back(b.id);
  return ids;
}

// The self-check of the command vocabulary: every id the menus, pop-up
// menus and tool buttons carry is answered by exactly one handler (the one
// the table names), or by none when it is a menu or a hidden item; the
// commands whose dialogs are not in this version are listed.
TEST(CommandSelfCheck, EveryCommandHasExactlyOneHandler) {
  WiredProgram w;
  w.program.Roles().menus.BuildMenus();
  std::vector<RecentFile> seven;
  for (int n = 1; n <= 7; ++n) seven.push_back({"/d/" + std::to_string(n) + ".hex", 1, 0, 9});
  w.window.menus.menus.RebuildRecentMenu(seven);
  std::vector<int> ids = IdsInMenusAndButtons(w.window.menus.menus);
  // And every row of the table, also those no menu shows.
  for (const CommandInfo& c : CommandTable()) ids.push_back(c.id);
  const CommandHandlers& sim = w.program.SimulatorCommands();
  const CommandHandlers& shell = w.program.ShellCommands();
  for (int id : ids) {
    const CommandInfo* row = FindCommand(id);
    ASSERT_NE(row, nullptr) << id;
    const bool by_sim = sim.Handles(id), by_shell = shell.Handles(id),
               by_controller = MainController::HandlesCommand(id);
    EXPECT_EQ(by_sim + by_shell + by_controller, row->handler == CommandHandler::None ? 0 : 1)
        << id;
    EXPECT_EQ(by_sim, row->handler == CommandHandler::Simulator) << id;
    EXPECT_EQ(by_shell, row->handler == CommandHandler::Shell) << id;
    EXPECT_EQ(by_controller, row->handler == CommandHandler::Controller) << id;
  }
  // Handlers answer nothing the table does not know.
  for (const CommandHandlers* h : {&sim, &shell})
    for (int id : h->Ids()) EXPECT_NE(FindCommand(id), nullptr) << id;

  // Answered with "Not available in this version.": 77, 280, 301, 359 and
  // 395.
  std::vector<int> not_available = sim.NotAvailableIds();
  not_available.insert(not_available.end(), shell.NotAvailableIds().begin(),
                       shell.NotAvailableIds().end());
  std::sort(not_available.begin(), not_available.end());
  EXPECT_EQ(not_available, (std::vector<int>{77, 280, 301, 359, 395}));
}

TEST(CommandSelfCheck, RoutesAndAnswers) {
  WiredProgram w;
  CommandsRole& commands = w.program.Roles().commands;
  struct Case {
    int id;
    CommandRoute route;
  };
  for (const Case& c : {Case{77, CommandRoute::Shell}, Case{301, CommandRoute::Simulator},
                        Case{337, CommandRoute::None}, Case{407, CommandRoute::None},
                        Case{12345, CommandRoute::None}}) {
    w.view.boxes.clear();
    EXPECT_EQ(commands.DispatchCommand(c.id), c.route) << c.id;
    if (c.route == CommandRoute::None) {
      EXPECT_TRUE(w.view.boxes.empty()) << c.id;
    } else {
      ASSERT_EQ(w.view.boxes.size(), 1u) << c.id;
      EXPECT_EQ(w.view.boxes[0].caption, "Information");
      EXPECT_EQ(w.view.boxes[0].text, "Not available in this version.");
    }
  }
  // Save, the pin-out and the tool bar commands without an active simulator.
  w.view.boxes.clear();
  EXPECT_EQ(commands.DispatchCommand(kCmdSave), CommandRoute::Shell);
  EXPECT_TRUE(w.view.boxes.empty());
  EXPECT_TRUE(std::find(w.trace.begin(), w.trace.end(), "RunSaveDialog") == w.trace.end());
  commands.DispatchCommand(kCmdEpromPinout);
  EXPECT_EQ(w.window.menus.pinouts, std::vector<int>{-1});
  // Hiding the main tool bar (the additional one is hidden): marks off and
  // the alternative logo; showing it again brings the logo back.
  w.program.Roles().menus.BuildMenus();
  commands.DispatchCommand(kCmdMainToolbar);
  EXPECT_FALSE(w.window.menus.main_bar);
  EXPECT_FALSE(w.window.menus.menus.Find(kCmdMainToolbar)->checked);
  EXPECT_FALSE(w.window.menus.logo);
  EXPECT_TRUE(w.window.menus.alternative_logo);
  commands.DispatchCommand(kCmdMainToolbar);
  EXPECT_TRUE(w.window.menus.main_bar);
  EXPECT_TRUE(w.window.menus.menus.Find(kCmdMainToolbar)->checked);
  EXPECT_TRUE(w.window.menus.logo);
  EXPECT_FALSE(w.window.menus.alternative_logo);
}

// The help: the set "/H" or the configuration chooses, the page of a
// context, the contents for a context without one, and a clear message when
// the file is missing.
TEST(CommandSelfCheck, HelpOpensAtTheContextOrTheContentsAndSurvivesAMissingFile) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir / "help");
  test::WriteFile(dir / "help" / "kestrosim_en.html",
                  "<h1 id=\"contents\">Contents</h1><h2 id=\"id3\">Load</h2>");
  test::WriteFile(dir / "help" / "kestrosim_sk.html", "<h2 id=\"id3\">Nacitat</h2>");
  {
    WiredProgram w(dir.path(), {"/HSK"});
    MenusRole& menus = w.program.Roles().menus;
    menus.SelectHelpFile();
    EXPECT_EQ(w.program.HelpFile(), (dir / "help" / "kestrosim_sk.html").string());
  }
  WiredProgram w(dir.path(), {"/HSL"});  // no Slovenian set: English
  MenusRole& menus = w.program.Roles().menus;
  menus.SelectHelpFile();
  EXPECT_EQ(w.program.HelpFile(), (dir / "help" / "kestrosim_en.html").string());
  menus.ShowHelp(kCmdLoad);
  menus.ShowHelp(kCmdSave);  // no section: the contents
  w.program.Roles().commands.DispatchCommand(kCmdHelpSearch);
  ASSERT_EQ(w.window.menus.help.size(), 3u);
  EXPECT_EQ(w.window.menus.help[0].anchor, "id3");
  EXPECT_EQ(w.window.menus.help[1].anchor, "");
  EXPECT_TRUE(w.window.menus.help[2].search);
  EXPECT_TRUE(w.view.boxes.empty());
  std::filesystem::remove(dir / "help" / "kestrosim_en.html");
  menus.ShowHelp(kCmdLoad);
  EXPECT_EQ(w.window.menus.help.size(), 3u);
  ASSERT_EQ(w.view.boxes.size(), 1u);
  EXPECT_NE(w.view.boxes[0].text.find("kestrosim_en.html\" is missing or cannot be read"),
            std::string::npos)
      << w.view.boxes[0].text;
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// A load or save the file framework reports lands in the recent-file list of
// the options (which the configuration file keeps) and in the menus; the
// framework reads the entries back for a reload.
TEST(CommandSelfCheck, TransfersReachTheRecentFilesAndTheMenus) {
  AttachedProgram w;
  w.program.Roles().menus.BuildMenus();
  FileHost& host = w.program.Files().host();
  host.RecordRecentFile({"/d/a.hex", kFormatIntelHex, 0, 99});
  host.RecordRecentFile({"/d/b.s19", kFormatMotorola, 16, 31});
  host.RecordRecentFile({"/D/A.HEX", kFormatIntelHex, 0, 49});
  ASSERT_EQ(w.controller.Options().RecentFiles.size(), 2u);
  EXPECT_EQ(w.controller.Options().RecentFiles[0],
            (RecentFile{"/D/A.HEX", kFormatIntelHex, 0, 49}));
  const MenuItem& reload = *w.window.menus.menus.Find(kCmdReloadMenu);
  ASSERT_EQ(reload.Count(), 2);
  EXPECT_EQ(reload.At(0).caption, "&1   /D/A.HEX");
  EXPECT_EQ(w.window.menus.menus.RecentPopup().Count(), 2);
  RecentFileEntry entry;
  ASSERT_TRUE(host.RecentFile(2, entry));
  EXPECT_EQ(entry.name, "/d/b.s19");
  EXPECT_EQ(entry.format, kFormatMotorola);
  EXPECT_EQ(entry.start, 16);
  EXPECT_FALSE(host.RecentFile(3, entry));
}

// The watch command switches the option the configuration file keeps, and
// the window shows the mode; without an active simulator nothing is watched.
TEST(CommandSelfCheck, WatchCommandSwitchesTheOptionAndTheWindowShowsIt) {
  AttachedProgram w;
  ASSERT_FALSE(w.controller.Options().Load.WatchMode);
  w.program.Roles().commands.DispatchCommand(kCmdWatchMode);
  EXPECT_TRUE(w.controller.Options().Load.WatchMode);
  EXPECT_TRUE(w.program.Watch().Enabled());
  ASSERT_FALSE(w.window.watch_state.empty());
  EXPECT_EQ(w.window.watch_state.back(), (std::pair<bool, std::string>{true, "Watching: no file"}));
  w.program.Roles().commands.DispatchCommand(kCmdWatchMode);
  EXPECT_FALSE(w.controller.Options().Load.WatchMode);
  EXPECT_FALSE(w.program.Watch().Enabled());
  EXPECT_EQ(w.window.watch_state.back(), (std::pair<bool, std::string>{false, ""}));
  // The option read from the configuration turns it on at the next tick.
  w.controller.Options().Load.WatchMode = true;
  w.program.PollWatch();
  EXPECT_TRUE(w.program.Watch().Enabled());
}

// The file dialogs start in the start-up folder the options chose, and every
// folder a load used goes to the front of the directory history the options
// keep.
TEST(CommandSelfCheck, LoadsStartInTheStartupFolderAndFeedTheDirectoryHistory) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir / "images");
  const std::string image = (dir / "images" / "a.hex").string();
  test::WriteBytes(image, ":0400000001020304F2\r\n:00000001FF\r\n");
  AttachedProgram w;
  w.controller.Options().StartupDirectory = dir.path();
  w.controller.Options().Directories = {"/"};

  w.program.Roles().commands.DispatchCommand(kCmdLoad);
  EXPECT_EQ(w.window.load_dialog_dirs, (std::vector<std::string>{dir.path()}));

  w.program.Files().LoadNamedFile(image);
  EXPECT_EQ(w.controller.Options().Directories,
            (std::vector<std::string>{(dir / "images").string(), "/"}));
}

// A save mask of the shared [COMMON] block is what the Load dialog filters
// that format with.
TEST(CommandSelfCheck, SaveMasksOfTheCommonBlockReachTheFileDialogs) {
  test::TempFolder dir;
  const std::string ini = (dir / "kestrosim.INI").string();
  test::WriteBytes(ini,
                   "header=zelkor sw CONFIGURATION ini file\r\n[COMMON]\r\nHEXSAVEMASK=*.IHX\r\n");
  AttachedProgram w;
  EXPECT_EQ(w.program.Roles().config.ReadCommonBlock(ini), 0);
  w.program.Roles().commands.DispatchCommand(kCmdLoad);
  ASSERT_EQ(w.window.dialog_filters.size(), 1u);
  const std::string& filter = w.window.dialog_filters[0];
  EXPECT_NE(filter.find("IntelHEX (*.IHX)|*.IHX|"), std::string::npos) << filter;
  EXPECT_EQ(filter.find("*.HEX"), std::string::npos) << filter;
}

// A load whose dialog is cancelled changes nothing: the active simulator's
// file stays its own whatever file the window showed last.
TEST(CommandSelfCheck, CancelledLoadLeavesTheSimulatorsFileAlone) {
  AttachedProgram w;
  SimulatorState& sims = w.program.Simulators();
  sims.ActiveLSim = 1;
  sims.LSim[1].Slots[1] = 1;
  sims.LSim[1].Complete = true;
  sims.LSim[1].FileName = "/data/edited.bin";
  w.program.Files().current.name = "/data/ls2.bin";
  w.program.Files().current.buffer_file_name = "/data/ls2.bin";
  w.program.Roles().commands.DispatchCommand(kCmdLoad);
  EXPECT_EQ(w.window.load_dialog_dirs.size(), 1u);  // the dialog ran, and was cancelled
  EXPECT_EQ(sims.LSim[1].FileName, "/data/edited.bin");
}

// A search asks about a match with the match in view: the editor's window
// has been told to show the cursor on it before the question comes.
TEST(CommandSelfCheck, SearchShowsEachMatchBeforeItAsks) {
  struct Prompts final : SearchWindows {
    bool RunParamDialog(SearchParamModel& model) override {
      model.search.Count = 2;
      model.search.Words[0] = 0xA5;
      model.search.Words[1] = 0x5A;
      return true;
    }
    bool OpenSearchWindow() override { return true; }
    void CloseSearchWindow() override {}
    void SearchCounter(std::string_view) override {}
    void Pump() override {}
    bool TakeSearchCancel() override { return false; }
    PromptAnswer ReplacePrompt(bool) override {
      asked_with_shown.push_back(shown);
      return PromptAnswer::Yes;  // "Find next?"
    }
    void OpenReplaceAllWindow() override {}
    void CloseReplaceAllWindow() override {}
    bool TakeReplaceAllCancel() override { return false; }
    std::vector<std::int32_t> asked_with_shown;
    std::int32_t shown = -1;  // the cursor the window last showed
  } prompts;
  AttachedProgram w;
  BufferState& b = w.controller.Buffer();
  b.SETBUFFSIZE(0x2000);
  b.BSIZE = 0x2000;
  for (std::int32_t at : {0x500, 0x1800}) {
    b.WBUFFER(at, 0xA5);
    b.WBUFFER(at + 1, 0x5A);
  }
  w.window.search_windows = &prompts;
  w.window.in_editor = [&](BufferEditorHost& host) {
    BufferGridCells cells(b, TSirkaSlova::_8bitov);
    HexGridModel grid(cells);
    grid.Prepare(TSirkaSlova::_8bitov, 0x2000);
    host.RunAction(EditorAction::Find, grid, [&] { prompts.shown = grid.AktualnaAdresa(); });
  };
  w.program.Roles().commands.DispatchCommand(kCmdEditBuffer);
  EXPECT_EQ(prompts.asked_with_shown, (std::vector<std::int32_t>{0x500, 0x1800}));
}

TEST(CommandSelfCheck, EditBufferOpensTheEditorOverTheBufferInItsOrganisation) {
  struct {
    std::uint8_t view;
    std::int64_t size;
    TSirkaSlova width;
    std::int32_t n;
    bool sound;
  } const cases[] = {
      {kViewX8, 0x800, TSirkaSlova::_8bitov, 0x800, false},
      {kViewX16, 0x800, TSirkaSlova::_16bitov, 0x400, false},
      {kViewX8, 0x800, TSirkaSlova::_8bitov, 9, true},  // too few elements: a sound
  };
  for (const auto& c : cases) {
    AttachedProgram w;
    BufferState& b = w.controller.Buffer();
    b.SETBUFFSIZE(c.size);
    b.CURRVIEW = c.view;
    b.BSIZE = c.n;
    EXPECT_EQ(w.program.Roles().commands.DispatchCommand(kCmdEditBuffer), CommandRoute::Shell);
    ASSERT_EQ(w.window.editor_openings.size(), 1u);
    const BufferEditorOpening& o = w.window.editor_openings[0];
    EXPECT_EQ(o.title, "View/Edit Buffer");
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.n, c.n);
    EXPECT_EQ(o.down_start, -1);  // no active logical simulator
    EXPECT_TRUE(w.view.boxes.empty());
    EXPECT_TRUE(w.halt.messages.empty());
    EXPECT_EQ(w.dialogs.sounds, c.sound ? std::vector<int>{kSoundError} : std::vector<int>{});
  }
}

// "General options": OK changes the options in memory and gives the restart
// notice for another language; Cancel changes nothing; an unattended run
// does not show the dialog and keeps the options as they were.
TEST(CommandSelfCheck, GeneralOptionsApplyOnOkOnly) {
  struct Case {
    bool unattended;
    bool ok;
    bool choose_german;
    int runs;
    int sound_after;
    bool notice;
  };
  for (const Case& c :
       {Case{false, false, true, 1, 0, false}, Case{false, true, false, 1, 3, false},
        Case{false, true, true, 1, 3, true}, Case{true, true, true, 0, 0, false}}) {
    AttachedProgram w(c.unattended);
    const ProgramOptions before = w.controller.Options();
    w.window.options_answer = [&](GeneralOptionsModel& model, const GeneralOptionsContext& ctx) {
      EXPECT_NE(ctx.folder, nullptr);
      EXPECT_EQ(ctx.messages, &w.messages);
      model.fields.sound_type = 3;
      model.fields.show_hints = false;
      model.fields.hint_delay = 120;
      if (c.choose_german) {
        model.fields.language_long = "simwl_de.msg";
        model.fields.language_short = "simws_de.msg";
      }
      return c.ok;
    };
    EXPECT_EQ(w.program.Roles().commands.DispatchCommand(kCmdGeneralOptions), CommandRoute::Shell);
    EXPECT_EQ(w.window.options_runs, c.runs);
    const ProgramOptions& after = w.controller.Options();
    EXPECT_EQ(after.SoundType, c.sound_after);
    EXPECT_EQ(after.LanguageFileS, c.notice ? "simws_de.msg" : before.LanguageFileS);
    EXPECT_EQ(after.Masks.Save, before.Masks.Save);
    // The tool buttons take the look applied (unattended: as it was); a
    // cancelled dialog leaves them alone.
    using Look = FakeMenuWindows::ToolLook;
    const std::vector<Look> looks = c.unattended ? std::vector<Look>{{true, true, 450}}
                                    : c.ok       ? std::vector<Look>{{true, false, 120}}
                                                 : std::vector<Look>{};
    EXPECT_EQ(w.window.menus.tool_looks, looks);
    if (c.notice) {
      ASSERT_EQ(w.view.boxes.size(), 1u);
      EXPECT_EQ(w.view.boxes[0].caption, "Information");
      EXPECT_EQ(w.view.boxes[0].text, kLanguageRestartText);
    } else {
      EXPECT_TRUE(w.view.boxes.empty());
    }
  }
}

}  // namespace
}  // namespace ks
