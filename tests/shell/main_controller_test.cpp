#include "shell/main_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "headless_driver.hpp"

namespace ks::test {
namespace {

// True when `expected` occurs in `trace` in this order (other calls may sit
// between them).
::testing::AssertionResult InOrder(const Trace& trace, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const auto& e : expected) {
    auto it = std::find(trace.begin() + static_cast<std::ptrdiff_t>(at), trace.end(), e);
    if (it == trace.end()) {
      std::string all;
      for (const auto& t : trace) all += "  " + t + "\n";
      return ::testing::AssertionFailure()
             << "\"" << e << "\" missing after position " << at << " in:\n"
             << all;
    }
    at = static_cast<std::size_t>(it - trace.begin()) + 1;
  }
  return ::testing::AssertionSuccess();
}

bool Contains(const Trace& trace, const std::string& e) {
  return std::find(trace.begin(), trace.end(), e) != trace.end();
}

std::vector<std::string> LogTexts(const LogModel& log) {
  std::vector<std::string> lines;
  const std::string all = log.Text();
  std::size_t from = 0;
  for (auto at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", from)) {
    lines.push_back(all.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

TEST(MainController, RunsStartCommandAndCloseInOrder) {
  HeadlessProgram p;
  p.services.options.SaveOptionsOnExit = 0;
  p.Start();
  auto& c = p.Controller();
  EXPECT_TRUE(c.Ready());
  EXPECT_FALSE(c.Stopped());
  EXPECT_EQ(c.ManufacturerResult(), kMfrOk);

  c.HandleMenuItemClick(kCmdExitWithoutSave);
  EXPECT_EQ(c.Mode(), CloseMode::WithoutSave);
  EXPECT_TRUE(p.RequestClose());
  EXPECT_TRUE(c.Stopped());

  EXPECT_TRUE(InOrder(
      p.trace,
      {// FormCreate
       "ParseCommandLine", "RegisterApplication", "InitPortRoutines", "ParseCommandLine again",
       // InicializujProgram
       "SetGeometry 8000,7000,800,600", "LoadOptions", "CheckLanguageFile siml_en.msg",
       "LoadLanguages", "ApplyInterfaceTexts", "OpenLanguageReport", "SelectHelpFile", "BuildMenus",
       "DisableWindow", "CreateFileDialog", "ReadAutoSwitches", "StartTimer Main 200",
       "SetGeometry 20,20,670,468",
       // deferred start
       "CreateRunMarker", "StopTimer Main", "DisableWindow", "OpenCommandChannel",
       "ScanForSimulators", "EnableWindow", "RefreshSimPanels", "UpdateLogSimMenuItems",
       "InstallApplicationHooks",
       // exit command and close
       "Close", "WriteLanguageReport", "StopTimer Main", "DeleteRunMarker", "CloseChannels",
       "UnregisterApplication"}));
  // No configuration file exists, so the shared block is not read; nothing is saved.
  EXPECT_FALSE(Contains(p.trace, "ReadCommonBlock"));
  EXPECT_FALSE(Contains(p.trace, "SaveOptions"));
  EXPECT_EQ(p.services.loaded_from, p.dir.File("kestrosim.INI"));
  EXPECT_EQ(p.marker.path, p.dir.File("tmp/simu$$0~.tmp"));

  const std::string title =
      "KESTROSIM - universal control program for KESTRO simulators. 1.18/05.2007";
  EXPECT_EQ(p.view.caption, title);
  EXPECT_EQ(p.view.app_title, title);
}

TEST(MainController, WelcomeBlockAndStatistics) {
  HeadlessProgram p;
  p.services.driver_active = false;
  p.Start();
  p.Controller().CloseWithoutSave();
  p.RequestClose();
  const std::string rule(50, '=');
  const std::vector<std::string> expected = {
      "Welcome to Tamrik simulators control program KESTROSIM.",
      "Version ... 1.18/05.2007",
      rule,
      "Today is 02.03.2026, 13:04:05.",
      "Processor: Test (6/1/2)",
      "Operating system: Linux 6.1 (Test).",
      rule,
      "Note: KESTRO LPT port driver is not active.",
      "",
      "",
      "Statistics",
      "----------"};
  EXPECT_EQ(LogTexts(p.log), expected);
  // Without the driver on this (NT-like) system the port routines go inert
  // and the registry entry is removed at once.
  EXPECT_TRUE(InOrder(p.trace, {"RegisterApplication", "UseInertPortRoutines",
                                "UnregisterApplication", "InitPortRoutines"}));
}

TEST(MainController, BadManufacturerFileEndsTheStart) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    int result;
  };
  std::string corrupted = Stamped(MfrText("1.18"));
  corrupted[3] ^= 1;
  const Case cases[] = {
      {"missing", "", kMfrMissing},
      {"corrupted", corrupted, kMfrCorrupted},
      {"other version", Stamped(MfrText("1.17")), kMfrWrongVersion},
      {"no version", Stamped("[MANUFACTURER]\r\nID=X\r\n"), kMfrWrongVersion},
      {"too short", "abc", kMfrCorrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessProgram p;
    std::filesystem::remove(p.dir / "sim.mfr");
    if (!c.bytes.empty()) WriteFile(p.dir / "sim.mfr", c.bytes);
    p.Start();
    auto& ctl = p.Controller();
    EXPECT_EQ(ctl.ManufacturerResult(), c.result);
    EXPECT_TRUE(ctl.Stopped());
    ASSERT_EQ(p.view.boxes.size(), 1u);
    EXPECT_EQ(p.view.boxes[0].icon, "Error");
    EXPECT_NE(p.view.boxes[0].text.find("sim.mfr"), std::string::npos);
    EXPECT_TRUE(Contains(p.trace, "Terminate"));
    // Nothing after the manufacturer step runs, and FormShow does nothing.
    EXPECT_FALSE(Contains(p.trace, "RegisterApplication"));
    ctl.FormShow();
    EXPECT_FALSE(Contains(p.trace, "LoadOptions"));
  }
}

TEST(MainController, MissingEnglishLanguageFileEndsTheStart) {
  for (bool corrupt : {false, true}) {
    SCOPED_TRACE(corrupt ? "corrupted" : "missing");
    HeadlessProgram p;
    p.services.options.Window.Left = 7000;  // also restored on this path
    if (corrupt)
      WriteFile(p.dir / "siml_en.msg", "[_HEADER_]\r\nno trailer");
    else
      std::filesystem::remove(p.dir / "siml_en.msg");
    p.Start();
    EXPECT_TRUE(p.Controller().Stopped());
    ASSERT_EQ(p.view.boxes.size(), 1u);
    EXPECT_EQ(p.view.boxes[0].icon, "Error");
    EXPECT_EQ(p.view.boxes[0].text,
              "Language file is missing or corrupted!\r\nReinstall KESTRO software pack.");
    EXPECT_TRUE(InOrder(
        p.trace, {"CheckLanguageFile siml_en.msg", "Terminate", "SetGeometry 51,20,600,450"}));
    EXPECT_FALSE(Contains(p.trace, "LoadLanguages"));
    EXPECT_FALSE(Contains(p.trace, "StartTimer Main 200"));
    EXPECT_FALSE(Contains(p.trace, "CreateRunMarker"));
  }
}

TEST(MainController, LanguageOutcomes) {
  {
    HeadlessProgram p;
    p.services.language = LanguageLoad::FellBackToEnglish;
    p.Start();
    EXPECT_TRUE(p.Controller().Ready());
    ASSERT_EQ(p.view.boxes.size(), 1u);
    EXPECT_EQ(p.view.boxes[0].text,
              "Language settings are incorrect or required language files missing!\r\n"
              "Program will start with English user interface.");
  }
  {
    HeadlessProgram p;
    p.services.language = LanguageLoad::Failed;
    p.Start();
    EXPECT_TRUE(p.Controller().Stopped());
    EXPECT_FALSE(Contains(p.trace, "BuildMenus"));
  }
  {
    // Language test mode: the English file is looked for as "siml_en.tst"
    // and its checksum is not checked.
    HeadlessProgram p({"/ignorelngcrc"});
    WriteFile(p.dir / "siml_en.tst", "unstamped");
    p.Start();
    EXPECT_TRUE(p.Controller().LanguageTestMode());
    EXPECT_TRUE(Contains(p.trace, "CheckLanguageFile siml_en.tst"));
    EXPECT_TRUE(p.Controller().Ready());
  }
}

TEST(MainController, GeometryIsRestoredOnScreen) {
  struct Case {
    WindowGeometry saved;
    WindowGeometry shown;
  };
  const Case cases[] = {
      {{7000, 100, 800, 600}, {51, 100, 800, 600}},
      {{10, 6001, 800, 600}, {10, 51, 800, 600}},
      {{6000, 6000, 900, 700}, {6000, 6000, 900, 700}},
      {{20, 20, 300, 200}, {20, 20, 670, 468}},  // enlarged to the minimum
  };
  for (const auto& c : cases) {
    HeadlessProgram p;
    p.services.options.Window = c.saved;
    p.Start();
    EXPECT_EQ(p.view.geometry, c.shown) << c.saved.Left << "," << c.saved.Top;
  }
}

// Without a saved window size (the first start) the window grows to show
// two simulators, within the screen; a saved size is kept.
TEST(MainController, FirstStartShowsTwoSimulators) {
  struct Case {
    bool saved;
    int panels_height;
    int height;
  };
  const Case cases[] = {
      {false, 640, 640},
      {false, 5000, 1080 - 20},  // as far as the screen reaches
      {false, 300, 468},         // never below the saved or least height
      {true, 640, 468},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panels_height);
    HeadlessProgram p;
    p.services.options.Window = {20, 20, 600, 450};
    p.services.options.WindowSaved = c.saved;
    p.view.panels_height = c.panels_height;
    p.Start();
    EXPECT_EQ(p.view.geometry, (WindowGeometry{20, 20, 670, c.height}));
  }
}

TEST(MainController, MinimumSizeFollowsTheFont) {
  struct Case {
    int char_width;
    int min_width, min_height;
  };
  for (const Case& c : {Case{9, 670, 468}, Case{12, 670, 468}, Case{13, 788, 578}}) {
    HeadlessProgram p;
    p.view.char_width = c.char_width;  // "WW" is 2 characters wide
    p.Start();
    EXPECT_EQ(p.view.min_size, std::make_pair(c.min_width, c.min_height)) << c.char_width;
    EXPECT_EQ(p.view.max_size, std::make_pair(1920, 1080));
  }
}

TEST(MainController, CloseBySaveOption) {
  struct Case {
    const char* name;
    std::uint8_t option;
    std::vector<std::string> args;
    int answer;  // message box answer for option 2
    bool closes, saves_options, saves_simulators;
  };
  const Case cases[] = {
      {"never", 0, {}, 0, true, false, false},
      {"always", 1, {}, 0, true, true, true},
      {"always, with parameters", 1, {"/X"}, 0, true, true, false},
      {"ask, cancel", 2, {}, kIdCancel, false, false, false},
      {"ask, no", 2, {}, kIdNo, true, false, false},
      {"ask, yes", 2, {}, kIdYes, true, true, true},
      {"ask, yes, with parameters", 2, {"/X"}, kIdYes, true, true, false},
      {"unknown option", 7, {}, 0, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessProgram p(c.args);
    p.services.options.SaveOptionsOnExit = c.option;
    p.Start();
    p.view.geometry = {30, 40, 700, 500};
    if (c.option == 2) p.view.answers.push_back(c.answer);
    EXPECT_EQ(p.RequestClose(), c.closes);
    EXPECT_EQ(Contains(p.trace, "SaveOptions"), c.saves_options);
    EXPECT_EQ(Contains(p.trace, "SaveSimulatorConfig"), c.saves_simulators);
    EXPECT_EQ(p.Controller().Stopped(), c.closes);
    if (c.option == 2) {
      EXPECT_TRUE(InOrder(p.trace, {"EventSound 4", "MessageBox Question"}));
      EXPECT_EQ(p.view.boxes.back().caption, "ZELKOR");
    }
    if (c.saves_options) {
      EXPECT_EQ(p.services.saved.Window.Left, 30);
    }
    if (!c.closes) {
      // Still running: the marker is still held and nothing was released.
      EXPECT_TRUE(p.marker.IsOpen());
      EXPECT_TRUE(p.Controller().Ready());
    }
  }
}

// A close request that arrives while an operation runs (its waits process
// events) cancels the operation and is made again once it has ended; the
// close sequence never frees the buffer under it.
TEST(MainController, CloseDuringAnOperationWaitsForItsEnd) {
  struct Case {
    const char* what;
    bool during_start;  // the request comes during the start-up scan
    std::function<void(MainController&)> run;
  };
  const Case cases[] = {
      {"download command", false, [](MainController& c) { c.HandleMenuItemClick(kCmdDownload); }},
      {"companion poll", false, [](MainController& c) { c.CheckOtherAppTimer(); }},
      {"start-up scan", true, [](MainController&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessProgram p;
    p.services.options.SaveOptionsOnExit = 1;
    bool closed_inside = true;
    std::int32_t buffer_inside = 0;
    auto request = [&] {
      closed_inside = p.RequestClose();
      buffer_inside = p.Controller().Buffer().CBSIZE;
    };
    if (c.during_start) p.services.during_operation = request;
    p.Start();
    p.services.during_operation = request;
    if (!c.during_start) c.run(p.Controller());
    auto& ctl = p.Controller();
    EXPECT_FALSE(closed_inside);
    EXPECT_GT(buffer_inside, 0);
    EXPECT_FALSE(ctl.Stopped());
    // Cancelled at once, closed after the end (the window answers the
    // renewed Close with its close request).
    EXPECT_TRUE(InOrder(p.trace, {"HoldCancel on", "operation ends", "Close"}));
    EXPECT_FALSE(Contains(p.trace, "SaveOptions"));
    p.services.during_operation = nullptr;
    EXPECT_TRUE(p.RequestClose());
    EXPECT_TRUE(ctl.Stopped());
    EXPECT_TRUE(InOrder(p.trace, {"operation ends", "SaveOptions", "DeleteRunMarker"}));
  }
}

// Watch mode's cycles come from their own timer; run as an operation, a
// close during the cycle's download waits for it in the same way.
TEST(MainController, CloseDuringAWatchCycleWaitsForItsEnd) {
  HeadlessProgram p;
  p.services.options.SaveOptionsOnExit = 1;
  p.Start();
  bool closed_inside = true;
  p.Controller().RunOperation([&] {
    closed_inside = p.RequestClose();
    EXPECT_TRUE(p.Controller().Busy());
    p.trace.push_back("cycle ends");
  });
  EXPECT_FALSE(closed_inside);
  EXPECT_TRUE(InOrder(p.trace, {"HoldCancel on", "cycle ends", "Close"}));
  EXPECT_TRUE(p.RequestClose());
  EXPECT_TRUE(p.Controller().Stopped());
}

TEST(MainController, RefusedCloseAfterAnOperationLetsOperationsRunAgain) {
  HeadlessProgram p;
  p.services.options.SaveOptionsOnExit = 2;
  p.Start();
  p.services.during_operation = [&] { EXPECT_FALSE(p.RequestClose()); };
  p.Controller().HandleMenuItemClick(kCmdDownload);
  p.services.during_operation = nullptr;
  p.view.answers.push_back(kIdCancel);  // "save settings?" - Cancel
  EXPECT_FALSE(p.RequestClose());
  EXPECT_TRUE(
      InOrder(p.trace, {"HoldCancel on", "Close", "MessageBox Question", "HoldCancel off"}));
  EXPECT_FALSE(p.Controller().Stopped());
  EXPECT_FALSE(p.Controller().ClosePending());
}

// The close a signal asks for: nothing is asked, the save-on-exit option
// still counts, and failures go to the log instead of boxes.
TEST(MainController, CloseWithoutQuestions) {
  struct Case {
    const char* what;
    std::uint8_t option;
    bool save_ok, marker_ok;
    bool saves;
  };
  const Case cases[] = {
      {"never", 0, true, true, false},
      {"always", 1, true, true, true},
      {"ask: nobody to ask", 2, true, true, false},
      {"always, saving and marker fail", 1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessProgram p;
    p.services.options.SaveOptionsOnExit = c.option;
    p.services.save_ok = c.save_ok;
    p.marker.can_delete = c.marker_ok;
    p.Start();
    p.Controller().CloseWithoutQuestions();
    EXPECT_TRUE(Contains(p.trace, "Close"));
    EXPECT_TRUE(p.RequestClose());
    EXPECT_TRUE(p.view.boxes.empty());
    EXPECT_FALSE(Contains(p.trace, "EventSound 4"));
    EXPECT_EQ(Contains(p.trace, "SaveOptions"), c.saves);
    const std::vector<std::string> lines = LogTexts(p.log);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "Statistics") != lines.end());
    const bool save_error_logged =
        std::find(lines.begin(), lines.end(),
                  "Fatal error occured, program can not save configuration files...") !=
        lines.end();
    EXPECT_EQ(save_error_logged, !c.save_ok);
    const bool marker_error_logged =
        std::find(lines.begin(), lines.end(), "File \"" + p.marker.path + "\" can't be close.") !=
        lines.end();
    EXPECT_EQ(marker_error_logged, !c.marker_ok);
  }
}

TEST(MainController, CloseCommandsAndSaveFailure) {
  HeadlessProgram p;
  p.services.options.SaveOptionsOnExit = 2;  // the close commands do not ask
  p.services.save_ok = false;
  p.Start();
  p.Controller().CloseWithSave();
  EXPECT_TRUE(p.RequestClose());
  ASSERT_EQ(p.view.boxes.size(), 1u);
  EXPECT_EQ(p.view.boxes[0].caption, "ZELKOR");
  EXPECT_EQ(p.view.boxes[0].text,
            "Fatal error occured, program can not save configuration files...");
}

TEST(MainController, SplashWindow) {
  struct Case {
    std::vector<std::string> args;
    bool shown;
  };
  const Case cases[] = {
      {{}, true}, {{"nosplash"}, false}, {{"NOSPLASH"}, true}, {{"/X", "nosplash"}, true}};
  for (const auto& c : cases) {
    HeadlessProgram p(c.args);
    WriteFile(p.dir / "kestrosp.png", Stamped("picture"));
    WriteFile(p.dir / "sim.mfr", Stamped(MfrText("1.18", "SPLASH=kestrosp.png\r\n")));
    p.Start();
    EXPECT_EQ(Contains(p.trace, "ShowSplash"), c.shown) << (c.args.empty() ? "" : c.args[0]);
    if (c.shown) {
      // It stays up for 2000 ms, waited on the (fake) clock.
      EXPECT_GE(p.clock.Idled(), 2000u);
      EXPECT_TRUE(InOrder(
          p.trace, {"ShowSplash", "ReadAutoSwitches", "CloseSplash", "StartTimer Main 200"}));
    }
  }
  {
    // A quick start (tests, scripts) shows it without holding it.
    HeadlessProgram p;
    p.quick_start = true;
    WriteFile(p.dir / "kestrosp.png", Stamped("picture"));
    WriteFile(p.dir / "sim.mfr", Stamped(MfrText("1.18", "SPLASH=kestrosp.png\r\n")));
    p.Start();
    EXPECT_TRUE(Contains(p.trace, "ShowSplash"));
    EXPECT_LT(p.clock.Idled(), 2000u);
    EXPECT_TRUE(p.Controller().Ready());
  }
  // A splash picture that fails its check is not shown.
  HeadlessProgram p;
  WriteFile(p.dir / "kestrosp.png", "picture without trailer");
  WriteFile(p.dir / "sim.mfr", Stamped(MfrText("1.18", "SPLASH=kestrosp.png\r\n")));
  p.Start();
  EXPECT_FALSE(Contains(p.trace, "ShowSplash"));
}

// A close asked for while a dialog is open (a signal) wins over a forwarded
// line that waits for the dialog: between the dialog's end and the close
// the line is not run, and a line that comes then waits too.
TEST(MainController, ACloseRequestedDuringAnOperationRunsNoWaitingLine) {
  HeadlessProgram p;
  p.Start();
  auto& ctl = p.Controller();
  std::vector<std::pair<std::int32_t, int>> reports;
  const auto report = [&](std::int32_t token, int outcome) {
    reports.emplace_back(token, outcome);
  };
  int during = 0;
  p.services.during_operation = [&] {
    if (during++ > 0) return;  // the dialog of the command, open
    EXPECT_EQ(ctl.HandleAppMessage(7, 1), kForwardDeferred);
    ctl.CloseWithoutQuestions();
    EXPECT_FALSE(ctl.FormCloseQuery());  // waits for the dialog
  };
  ctl.HandleMenuItemClick(kCmdCopyBlock);
  ASSERT_TRUE(ctl.ForwardsWaiting());
  // The dialog has gone and the close is under way.
  ctl.RunDeferredForwards(report);
  EXPECT_EQ(ctl.HandleAppMessage(8, 1), kForwardDeferred);
  EXPECT_FALSE(Contains(p.trace, "RunForwarded /FILE7"));
  EXPECT_FALSE(Contains(p.trace, "HandleAppMessage 8"));
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(p.RequestClose());
}

// A close that the user refuses lets the waiting lines run again.
TEST(MainController, ARefusedCloseLetsTheWaitingLinesRun) {
  HeadlessProgram p;
  p.Start();
  auto& ctl = p.Controller();
  ctl.Options().SaveOptionsOnExit = 2;  // ask
  p.view.answers.push_back(kIdCancel);
  EXPECT_FALSE(ctl.FormCloseQuery());
  EXPECT_EQ(ctl.HandleAppMessage(9, 1), 0);
  EXPECT_TRUE(Contains(p.trace, "HandleAppMessage 9"));
}

TEST(MainController, LogoFallsBackToTamrik) {
  struct Case {
    const char* name;
    bool good_logo, tamrik;
    const char* logo;
    bool visible;
  };
  const Case cases[] = {
      {"checked logo", true, true, "kestro.png", true},
      {"bad logo, tamrik", false, true, "tamrik.bmp", true},
      {"bad logo, no tamrik", false, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessProgram p;
    WriteFile(p.dir / "sim.mfr", Stamped(MfrText("1.18", "LOGO=kestro.png\r\n")));
    WriteFile(p.dir / "kestro.png", c.good_logo ? Stamped("logo") : std::string("logo"));
    if (c.tamrik) WriteFile(p.dir / "tamrik.bmp", "bmp");
    p.Controller().FormCreate();
    EXPECT_EQ(std::filesystem::path(p.view.logo).filename().string(), c.logo);
    EXPECT_EQ(p.view.logo_visible, c.visible);
  }
}

TEST(MainController, RunMarkerFailuresAreReportedAndTheProgramGoesOn) {
  HeadlessProgram p;
  p.marker.can_create = false;
  p.marker.can_delete = false;
  p.Start();
  EXPECT_TRUE(p.Controller().Ready());
  ASSERT_EQ(p.view.boxes.size(), 1u);
  EXPECT_EQ(p.view.boxes[0].icon, "Information");
  EXPECT_EQ(p.view.boxes[0].text, "Can't create file \"" + p.marker.path + "\"");

  HeadlessProgram q;
  q.marker.can_delete = false;
  q.Start();
  q.Controller().CloseWithoutSave();
  EXPECT_TRUE(q.RequestClose());
  ASSERT_EQ(q.view.boxes.size(), 1u);
  EXPECT_EQ(q.view.boxes[0].text, "File \"" + q.marker.path + "\" can't be close.");
}

TEST(MainController, CompanionPollRunsOnlyWithItsSwitch) {
  HeadlessProgram p;
  p.services.companion = true;
  p.Start();
  EXPECT_TRUE(Contains(p.trace, "StartTimer Other 100"));
  p.Controller().CheckOtherAppTimer();
  EXPECT_TRUE(InOrder(p.trace, {"StopTimer Other", "PollCommandChannel", "StartTimer Other 100"}));

  HeadlessProgram q;
  q.Start();
  EXPECT_FALSE(Contains(q.trace, "StartTimer Other 100"));
}

// Nothing from outside changes the buffer under a running operation (a
// dialog is open inside a command): the companion's poll waits for the next
// tick, and a forwarded line is taken from the block at once but runs when
// the operation has ended, reporting its outcome then. One that waited
// longer than its sender waits is dropped.
TEST(MainController, RemoteCommandsWaitForTheOperationToEnd) {
  HeadlessProgram p;
  p.services.companion = true;
  p.Start();
  auto& ctl = p.Controller();
  std::vector<std::pair<std::int32_t, int>> reports;
  const auto report = [&](std::int32_t token, int outcome) {
    reports.emplace_back(token, outcome);
  };
  int during = 0;
  p.services.during_operation = [&] {
    if (during++ > 0) return;  // the dialog of the command, open
    ctl.CheckOtherAppTimer();
    EXPECT_EQ(ctl.HandleAppMessage(7, 1), kForwardDeferred);
    ctl.RunDeferredForwards(report);  // still inside: nothing runs
  };
  ctl.HandleMenuItemClick(kCmdCopyBlock);
  EXPECT_FALSE(Contains(p.trace, "PollCommandChannel"));
  EXPECT_TRUE(Contains(p.trace, "TakeForwarded 7"));
  EXPECT_FALSE(Contains(p.trace, "RunForwarded /FILE7"));
  EXPECT_TRUE(reports.empty());
  ASSERT_TRUE(ctl.ForwardsWaiting());

  ctl.RunDeferredForwards(report);
  EXPECT_TRUE(InOrder(p.trace, {"TakeForwarded 7", "operation ends", "RunForwarded /FILE7"}));
  EXPECT_EQ(reports, (std::vector<std::pair<std::int32_t, int>>{{7, 0}}));
  EXPECT_FALSE(ctl.ForwardsWaiting());
  ctl.CheckOtherAppTimer();
  EXPECT_TRUE(Contains(p.trace, "PollCommandChannel"));

  // Idle, a line runs at once; one kept waiting too long is dropped.
  p.services.during_operation = nullptr;
  EXPECT_EQ(ctl.HandleAppMessage(8, 1), 0);
  EXPECT_TRUE(Contains(p.trace, "HandleAppMessage 8"));
  p.services.during_operation = [&] { ctl.HandleAppMessage(9, 1); };
  ctl.HandleMenuItemClick(kCmdCopyBlock);
  p.clock.Advance(MainController::kForwardWaitMs);
  reports.clear();
  ctl.RunDeferredForwards(report);
  EXPECT_EQ(reports, (std::vector<std::pair<std::int32_t, int>>{{9, kForwardNotRun}}));
  EXPECT_FALSE(Contains(p.trace, "RunForwarded /FILE9"));
}

TEST(MainController, AddressInfo) {
  HeadlessProgram p;
  p.Start();
  // No active logical simulator: no label changes.
  p.Controller().RefreshAddressInfo();
  EXPECT_TRUE(p.view.labels.empty());

  p.services.active = true;
  p.services.active_info = {0x8000, slovo, 0x100, 0x10, 0x7FFF};
  p.services.file = {"/data/rom.hex", 0, 0x1FF, 0x200};
  p.Controller().Buffer().BUFFCHANGED = true;
  p.Controller().RefreshAddressInfo();
  EXPECT_EQ(p.view.labels["LSimSize"], "08000");
  EXPECT_EQ(p.view.labels["LBuffSize"], "00800");
  EXPECT_EQ(p.view.labels["LBuffEnd"], "007FF");
  EXPECT_EQ(p.view.labels["LOrgEprom"], "x16");
  EXPECT_EQ(p.view.labels["LOrgBuffer"], "x8");
  EXPECT_EQ(p.view.labels["LSimStart"], "00010");
  EXPECT_EQ(p.view.labels["LFileEnd"], "001FF");
  EXPECT_EQ(p.view.labels["FileInfoFilename"], "/data/rom.hex**");
  p.services.file = {};  // no file loaded: no mark of a change either
  p.Controller().RefreshAddressInfo();
  EXPECT_EQ(p.view.labels["FileInfoFilename"], "");
  p.services.file = {"/data/rom.hex", 0, 0x1FF, 0x200};
  p.Controller().RefreshAddressInfo();
  const RangeBarValues& buff = p.view.bars["BuffBar"];
  EXPECT_EQ(buff.whole, 0x800);
  EXPECT_EQ(buff.begin[1], 0x200);  // buffer window in bytes: words × 2
  EXPECT_EQ(buff.end[1], 0x101FF);
  EXPECT_EQ(buff.begin[2], 0x220);
  const RangeBarValues& dev = p.view.bars["DevBar"];
  EXPECT_EQ(dev.whole, 0x10000);
  EXPECT_EQ(dev.end[0], 0xFFFF);
}

TEST(MainController, HooksAndCommands) {
  HeadlessProgram p({"/IGNORELNGCRC"});
  WriteFile(p.dir / "siml_en.tst", "x");
  p.Start();
  auto& c = p.Controller();
  c.HandleMenuItemClick(120);
  EXPECT_TRUE(Contains(p.trace, "DispatchCommand 120"));
  c.ShowHint("Load file");
  EXPECT_EQ(p.view.status, " Load file");
  c.HandleAppActivate();
  EXPECT_TRUE(Contains(p.trace, "RefreshCurrentFileInfo"));
  c.ObrazokClick();
  ASSERT_FALSE(p.view.boxes.empty());
  EXPECT_EQ(p.view.boxes.back().caption, "About");
  EXPECT_NE(p.view.boxes.back().text.find("www.kestro.example"), std::string::npos);
}

}  // namespace
}  // namespace ks::test

namespace ks::test {
namespace {

TEST(MainController, ConfigurationAndBufferAtInitialisation) {
  {
    // An existing configuration file also gives its shared block.
    HeadlessProgram p;
    WriteFile(p.dir / "kestrosim.INI", "[Window size]\r\n");
    p.Start();
    EXPECT_TRUE(
        InOrder(p.trace, {"LoadOptions", "ReadCommonBlock", "CheckLanguageFile siml_en.msg"}));
    EXPECT_EQ(p.Controller().Buffer().CBSIZE, 2048);
    p.Controller().CloseWithoutSave();
    p.RequestClose();
    EXPECT_EQ(p.Controller().Buffer().CBSIZE, 0);  // released at close
  }
  {
    // A buffer that cannot be allocated ends the start with the buffer's message.
    HeadlessProgram p;
    p.Controller().Buffer().SetAllocationLimit(100);
    p.Start();
    EXPECT_TRUE(p.Controller().Stopped());
    ASSERT_EQ(p.messages.boxes.size(), 1u);
    EXPECT_EQ(p.messages.boxes[0].caption, "KESTROSIM");
    EXPECT_FALSE(Contains(p.trace, "CheckLanguageFile siml_en.msg"));
    EXPECT_TRUE(Contains(p.trace, "Terminate"));
  }
}

}  // namespace
}  // namespace ks::test

namespace ks::test {
namespace {

// After a command the window is refreshed when the shell handler took it,
// except for the View command and once the program stops.
TEST(MainController, RefreshesTheWindowAfterShellCommands) {
  struct Case {
    int id;
    CommandRoute route;
    bool refresh;
  };
  const Case cases[] = {{kCmdLoad, CommandRoute::Shell, true},
                        {kCmdView, CommandRoute::Shell, false},
                        {kCmdDownload, CommandRoute::Simulator, false},
                        {12345, CommandRoute::None, false}};
  for (const Case& c : cases) {
    HeadlessProgram p;
    p.Start();
    p.services.route = c.route;
    const int before = p.view.refreshes;
    p.Controller().HandleMenuItemClick(c.id);
    EXPECT_EQ(p.view.refreshes > before, c.refresh) << c.id;
    EXPECT_EQ(p.Controller().LastCommand(), c.id);
  }
}

// The logo opens the about box of the About command when a handler takes
// it, and the plain box otherwise.
TEST(MainController, LogoClickOpensTheAboutCommand) {
  HeadlessProgram p;
  p.Start();
  p.services.route = CommandRoute::Shell;
  p.view.boxes.clear();
  p.Controller().ObrazokClick();
  EXPECT_TRUE(Contains(p.trace, "DispatchCommand 40"));
  EXPECT_TRUE(p.view.boxes.empty());
}

}  // namespace
}  // namespace ks::test
