#pragma once

// The controller over recording services with the real main window as its
// view, for the window's QtTests.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/headless_driver.hpp"
#include "shell/main_controller.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/main_window.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {

// A headless program whose view is the real main window.
struct WindowProgram {
  explicit WindowProgram(std::vector<std::string> args = {})
      : services(trace), marker(trace), wall(MakeTime(2026, 3, 2, 13, 4, 5)), log(wall) {
    TraceSounds(dialogs, trace);
    WriteFile(dir / "sim.mfr", Stamped(MfrText("1.18", "LOGO=kestro.png\r\n")));
    WriteFile(dir / "siml_en.msg", Stamped("[_HEADER_]\r\n"));
    std::filesystem::copy_file(KS_BIN_DIR "/kestro.png", dir / "kestro.png");
    window.SetBoxRunner(&boxes);
    log.SetView(window.LogPaneWidget());
    controller = std::make_unique<MainController>(
        ShellParts{window, services.Roles(), log, messages, dialogs, texts, halt, marker, clock,
                   pump, wall},
        StartupInfo{dir.File("kestrosim"), std::move(args), dir.path(), false, ""});
    window.AttachController(controller.get());
  }
  void Start() {
    controller->FormCreate();
    window.show();
    controller->FormShow();
    controller->HandleTimer();
  }

  TempFolder dir;
  Trace trace;
  ui::MainWindow window;
  RecordingView boxes{trace};  // answers the message boxes
  RecordingServices services;
  RecordingMarker marker;
  RecordingDialogs dialogs;
  RecordingMessages messages;
  RecordingHalt halt;
  TextService texts;
  FakeClock clock;
  Pump pump;
  FixedWallClock wall;
  LogModel log;
  std::unique_ptr<MainController> controller;
};

}  // namespace ks::test
