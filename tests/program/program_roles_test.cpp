// The program's wiring: which roles it serves with real subsystems and which
// with the null objects of subsystems not plugged in yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program.hpp"
#include "program/program_window.hpp"
#include "shell/headless_driver.hpp"
#include "shell/progress_state.hpp"

namespace ks {
namespace {

class FakeProgramWindow final : public ProgramWindow,
                                public FileDialogRunner,
                                public SegmentPrompt,
                                public ScanPortsRunner {
 public:
  explicit FakeProgramWindow(View& view) : view_(view) {}
  View& MainView() override { return view_; }
  void ShowAndRaise() override {}
  void SetResetButtonState(bool on) override { reset_button = on; }
  void ShowScanningWindow(bool visible) override { scanning_window.push_back(visible); }
  FileDialogRunner& FileDialogs() override { return *this; }
  SegmentPrompt& SegmentQuestion() override { return *this; }
  ScanPortsRunner& PortDialog() override { return *this; }
  bool RunLoadDialog(const FileDialogSetup&, FileDialogAnswer&) override { return false; }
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
  bool reset_button = false;
  std::vector<bool> scanning_window;  // each show (true) and hide (false)

 private:
  View& view_;
};

// The headless program's fakes, and the program wired over them.
struct WiredProgram {
  WiredProgram() { test::TraceSounds(dialogs, trace); }

  test::Trace trace;
  test::RecordingView view{trace};
  test::RecordingDialogs dialogs;
  test::RecordingMessages messages;
  test::RecordingLog log;
  TextService texts;
  FakeClock clock;
  Pump pump;
  ProgressCore progress{texts, pump, view};
  FakeProgramWindow window{view};
  Program program{
      ProgramParts{texts, clock, pump, log, messages, dialogs, progress, window, ".", {}, true}};
};

TEST(ProgramRoles, OnlyTheSubsystemsNotPluggedInYetAreNullObjects) {
  WiredProgram w;
  EXPECT_EQ(NullRoleNames(w.program.Roles()),
            (std::vector<std::string>{"languages", "menus", "companion channel"}));
}

TEST(ProgramRoles, NullRoleNamesFindsEachNullObjectInItsPlace) {
  test::Trace trace;
  test::RecordingServices real(trace);
  NullLanguages languages;
  NullMenus menus;
  NullCompanionChannel companion;
  EXPECT_TRUE(NullRoleNames(real.Roles()).empty());

  struct Case {
    ShellRoles roles;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {ShellRoles{real, real, real, languages, real, real, real, real, real, real, real},
       {"languages"}},
      {ShellRoles{real, real, real, real, menus, real, real, real, real, real, real}, {"menus"}},
      {ShellRoles{real, real, real, real, real, real, real, real, companion, real, real},
       {"companion channel"}},
      {ShellRoles{real, real, real, languages, menus, real, real, real, companion, real, real},
       {"languages", "menus", "companion channel"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NullRoleNames(c.roles), c.expected);
}

}  // namespace
}  // namespace ks
