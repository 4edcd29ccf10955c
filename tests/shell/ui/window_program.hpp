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
struct WindowProgram : ControllerFakes {
  explicit WindowProgram(std::vector<std::string> args = {}) : ControllerFakes("ks-test") {
    WriteFile(dir / "sim.mfr", Stamped(MfrText("1.18", "LOGO=kestro.png\r\n")));
    WriteFile(dir / "siml_en.msg", Stamped("[_HEADER_]\r\n"));
    std::filesystem::copy_file(KS_BIN_DIR "/kestro.png", dir / "kestro.png");
    window.SetBoxRunner(&boxes);
    log.SetView(window.LogPaneWidget());
    MakeController(window,
                   StartupInfo{dir.File("kestrosim"), std::move(args), dir.path(), false, ""});
    window.AttachController(controller.get());
  }
  ~WindowProgram() { controller.reset(); }  // before the window it talks to
  void Start() {
    controller->FormCreate();
    window.show();
    controller->FormShow();
    controller->HandleTimer();
  }

  ui::MainWindow window;
  RecordingView boxes{trace};  // answers the message boxes
};

}  // namespace ks::test
