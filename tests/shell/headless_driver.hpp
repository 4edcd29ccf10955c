#pragma once

// A headless program for the controller tests: a recording view, recording
// services, a fake clock and a program directory with the data files, driven
// through the same events the window delivers.

#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/trailer_check.hpp"
#include "shell/log_model.hpp"
#include "shell/main_controller.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"
#include "support/stamped_texts.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {

// Every call the controller makes, in order, as short text.
using Trace = std::vector<std::string>;

// View that keeps what the controller shows, in public fields a test reads. Message boxes,
// geometry, logo, splash, window enabling, timers, hooks and close calls also go into the shared
// trace.
class RecordingView final : public View {
 public:
  explicit RecordingView(Trace& trace) : trace_(trace) {}

  int MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                 BoxButtons buttons) override {
    // The icon's name is picked by the integer value of the BoxIcon, so this array's order has to
    // follow that enum.
    static const char* kIcons[] = {"Error", "Warning", "Information", "Question"};
    boxes.push_back({kIcons[static_cast<int>(icon)], std::string(caption), std::string(text)});
    trace_.push_back(std::string("MessageBox ") + kIcons[static_cast<int>(icon)]);
    // Scripted answers are used first-in, first-out, one per box. Once they run out, an Ok-only
    // box answers kIdOk and any other set of buttons answers kIdCancel.
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == BoxButtons::Ok ? kIdOk : kIdCancel;
  }
  void SetLabel(std::string_view name, std::string_view text) override {
    labels[std::string(name)] = std::string(text);
  }
  void ShowControl(std::string_view, bool) override {}
  void EnableControl(std::string_view, bool) override {}
  void SetBar(std::string_view name, const RangeBarValues& v) override {
    bars[std::string(name)] = v;
  }
  void SetCaption(std::string_view text) override { caption = text; }
  void SetApplicationTitle(std::string_view text) override { app_title = text; }
  void SetGeometry(const WindowGeometry& g) override {
    geometry = g;
    trace_.push_back("SetGeometry " + std::to_string(g.Left) + "," + std::to_string(g.Top) + "," +
                     std::to_string(g.Width) + "," + std::to_string(g.Height));
  }
  WindowGeometry Geometry() const override { return geometry; }
  void SetSizeLimits(int min_w, int min_h, int max_w, int max_h) override {
    min_size = {min_w, min_h};
    max_size = {max_w, max_h};
  }
  // A fixed screen size, so any placement worked out from it is the same on every machine.
  ScreenSize Screen() const override { return {1920, 1080}; }
  int HeightShowingPanels(int) override { return panels_height; }
  // Each character counts as char_width pixels, so with the default of 9 the text "Hello" measures
  // 45.
  int TextWidth(std::string_view text) const override {
    return static_cast<int>(text.size()) * char_width;
  }
  // The path is recorded even when the file is missing. The result only tells whether the file
  // exists.
  bool LoadIcon(const std::string& path) override {
    icon = path;
    return std::filesystem::exists(path);
  }
  // The file name is traced before the check, but logo only changes when the file exists.
  bool LoadLogo(const std::string& path) override {
    trace_.push_back("LoadLogo " + std::filesystem::path(path).filename().string());
    if (!std::filesystem::exists(path)) return false;
    logo = path;
    return true;
  }
  void ShowLogo(bool visible) override { logo_visible = visible; }
  bool LogoVisible() const override { return logo_visible; }
  void SetLogoLimits(int, int) override {}
  // Always reports success and keeps the picture path in splash.
  bool ShowSplash(std::string_view, const std::string& picture) override {
    trace_.push_back("ShowSplash");
    splash = picture;
    return true;
  }
  void CloseSplash() override { trace_.push_back("CloseSplash"); }
  void EnableWindow(bool on) override {
    enabled = on;
    trace_.push_back(on ? "EnableWindow" : "DisableWindow");
  }
  void StartTimer(TimerId id, int ms) override {
    trace_.push_back(std::string("StartTimer ") + (id == TimerId::Main ? "Main " : "Other ") +
                     std::to_string(ms));
  }
  void StopTimer(TimerId id) override {
    trace_.push_back(std::string("StopTimer ") + (id == TimerId::Main ? "Main" : "Other"));
  }
  void SetStatusText(std::string_view text) override { status = text; }
  void InstallApplicationHooks() override { trace_.push_back("InstallApplicationHooks"); }
  void Refresh() override { ++refreshes; }
  void Minimise() override {}
  void Close() override { trace_.push_back("Close"); }
  void Terminate() override { trace_.push_back("Terminate"); }

  int refreshes = 0;
  struct Box {
    std::string icon, caption, text;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;  // scripted message box answers
  std::map<std::string, std::string> labels;
  std::map<std::string, RangeBarValues> bars;
  std::string caption, app_title, status, icon, logo, splash;
  bool logo_visible = true;
  bool enabled = true;
  int char_width = 9;
  WindowGeometry geometry;
  std::pair<int, int> min_size{0, 0}, max_size{0, 0};
  int panels_height = 0;  // what HeightShowingPanels answers

 private:
  Trace& trace_;
};

// Every role of the controller, recorded in one trace.
class RecordingServices final : public CommandLineRole,
                                public PortDriverRole,
                                public ConfigRole,
                                public LanguagesRole,
                                public MenusRole,
                                public CommandsRole,
                                public FilesRole,
                                public SimulatorsRole,
                                public CompanionRole,
                                public OperationCancel,
                                public SystemDescription {
 public:
  // One object plays all eleven roles, and each call it gets is noted in the shared trace.
  explicit RecordingServices(Trace& trace) : trace_(trace) {}
  // The same object is passed for every one of ShellRoles' eleven slots.
  ShellRoles Roles() {
    return ShellRoles{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this};
  }

  // A refill traces "ParseCommandLine"; a call without refill traces "ParseCommandLine again".
  void ParseCommandLine(bool refill) override {
    Note(refill ? "ParseCommandLine" : "ParseCommandLine again");
  }
  void ReadAutoSwitches() override { Note("ReadAutoSwitches"); }
  bool CompanionSwitchGiven() override { return companion; }
  bool RegisterApplication() override {
    Note("RegisterApplication");
    return driver_active;
  }
  void UnregisterApplication() override { Note("UnregisterApplication"); }
  void UseInertPortRoutines() override { Note("UseInertPortRoutines"); }
  void InitPortRoutines() override { Note("InitPortRoutines"); }
  bool IsNtFamily() override { return true; }
  // Records which file was asked for, copies the test's options into s, and always succeeds.
  bool LoadOptions(const std::string& file, ProgramOptions& s) override {
    Note("LoadOptions");
    loaded_from = file;
    s = options;
    return true;
  }
  int ReadCommonBlock(const std::string&) override {
    Note("ReadCommonBlock");
    return 0;
  }
  // Keeps a copy of what was saved in saved. save_ok lets a test make saving fail.
  bool SaveOptions(const std::string&, const ProgramOptions& s) override {
    Note("SaveOptions");
    saved = s;
    return save_ok;
  }
  bool SaveSimulatorConfig(const std::string&) override {
    Note("SaveSimulatorConfig");
    return save_ok;
  }
  bool CheckLanguageFile(const std::string& path, bool test_mode) override {
    Note("CheckLanguageFile " + std::filesystem::path(path).filename().string());
    // Runs the real trailer check on the file, so the stamped files in the temp folder pass it.
    return TrailerCheckLanguageFile(path, test_mode);
  }
  void UseLanguageTestNames() override {}
  bool ReloadChangedLanguage() override { return false; }
  LanguageLoad LoadLanguages() override {
    Note("LoadLanguages");
    return language;
  }
  void OpenLanguageReport() override { Note("OpenLanguageReport"); }
  void WriteLanguageReport() override { Note("WriteLanguageReport"); }
  void ApplyInterfaceTexts() override { Note("ApplyInterfaceTexts"); }
  void SelectHelpFile() override { Note("SelectHelpFile"); }
  void BuildMenus() override { Note("BuildMenus"); }
  void UpdateLogSimMenuItems() override { Note("UpdateLogSimMenuItems"); }
  void ShowHelp(int context) override { Note("ShowHelp " + std::to_string(context)); }
  // Traces the id, then runs any during_operation events, then on_dispatch, and returns route. A
  // test can therefore see events nested inside a command and choose which handler seems to have
  // taken it.
  CommandRoute DispatchCommand(int id) override {
    Note("DispatchCommand " + std::to_string(id));
    Operation();
    if (on_dispatch) on_dispatch(id);
    return route;
  }
  void CreateFileDialog() override { Note("CreateFileDialog"); }
  void RefreshCurrentFileInfo() override { Note("RefreshCurrentFileInfo"); }
  void StoreActiveFileInfo() override {}
  void OpenCommandChannel() override { Note("OpenCommandChannel"); }
  void CloseChannels() override { Note("CloseChannels"); }
  int HandleAppMessage(ForwardReceiver&, std::int32_t token, std::int32_t) override {
    Note("HandleAppMessage " + std::to_string(token));
    Operation();
    return 0;
  }
  // Fills params with "/FILE" followed by the token, so token 7 gives "/FILE7". RunForwarded's
  // trace then shows which message's line it ran.
  int TakeForwarded(ForwardReceiver&, std::int32_t token, std::int32_t,
                    std::vector<std::string>& params) override {
    Note("TakeForwarded " + std::to_string(token));
    params = {"/FILE" + std::to_string(token)};
    return 0;
  }
  int RunForwarded(ForwardReceiver&, const std::vector<std::string>& params) override {
    Note("RunForwarded " + params.front());
    Operation();
    return 0;
  }
  void SendToCompanion(std::string_view text) override {
    trace_.push_back("SendToCompanion " + std::string(text));
  }
  void PollCommandChannel() override {
    Note("PollCommandChannel");
    Operation();
  }
  void ScanForSimulators() override {
    Note("ScanForSimulators");
    Operation();
  }
  void HoldCancel(bool on) override { Note(on ? "HoldCancel on" : "HoldCancel off"); }
  void RefreshSimPanels() override { Note("RefreshSimPanels"); }
  // Gives no information unless the test has set active.
  bool DescribeActiveSimulator(ActiveSimulatorInfo& info) override {
    if (!active) return false;
    info = active_info;
    return true;
  }
  bool DescribeCurrentFile(CurrentFileSummary& f) override {
    f = file;
    return true;
  }
  // Fixed texts, so whatever shows them is the same on every machine.
  std::string ProcessorText() override { return "Processor: Test (6/1/2)"; }
  std::string SystemText() override { return "Linux 6.1 (Test)"; }

  std::function<void(int)> on_dispatch;     // what a command does, when a test needs it
  CommandRoute route = CommandRoute::None;  // which handler took a command
  ProgramOptions options;                   // what LoadOptions "reads"
  ProgramOptions saved;
  std::string loaded_from;
  bool driver_active = true, save_ok = true, companion = false, active = false;
  LanguageLoad language = LanguageLoad::Ok;
  ActiveSimulatorInfo active_info;
  CurrentFileSummary file;
  // Runs in the middle of a command, a scan or a poll, as the events that an
  // operation's waits process would.
  std::function<void()> during_operation;

 private:
  void Note(std::string s) { trace_.push_back(std::move(s)); }
  // Nothing is traced when no callback is set. Otherwise "operation ends" follows whatever the
  // callback traced, which marks where the nested events stopped.
  void Operation() {
    if (!during_operation) return;
    during_operation();
    Note("operation ends");
  }
  Trace& trace_;
};

// Run-marker file that only traces. Create leaves it open only when can_create is set.
// CloseAndDelete always leaves it closed but reports can_delete, so a failed delete can be tested.
class RecordingMarker final : public RunMarkerFile {
 public:
  explicit RecordingMarker(Trace& trace) : trace_(trace) {}
  bool Create(const std::string& p) override {
    trace_.push_back("CreateRunMarker");
    path = p;
    open = can_create;
    return open;
  }
  bool IsOpen() const override { return open; }
  bool CloseAndDelete() override {
    trace_.push_back("DeleteRunMarker");
    open = false;
    return can_delete;
  }
  std::string path;
  bool open = false, can_create = true, can_delete = true;

 private:
  Trace& trace_;
};

// Event sounds go into the trace among the controller's other calls.
inline void TraceSounds(RecordingDialogs& dialogs, Trace& trace) {
  // The lambda holds the trace by reference, so the trace must outlive the dialogs.
  // ControllerFakes declares trace before dialogs for that reason.
  dialogs.on_sound = [&trace](int kind) { trace.push_back("EventSound " + std::to_string(kind)); };
}

// Turns calendar values into std::tm fields: the year goes in minus 1900 and the month zero-based.
// MakeTime(2026, 3, 2, …) gives tm_year 126 and tm_mon 2.
inline std::tm MakeTime(int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

// Written in binary mode so the CRLF line ends stay as given. trunc lets a test overwrite a file
// the fixture already wrote.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A manufacturer section with CRLF line ends, followed by whatever extra lines the caller passes.
inline std::string MfrText(const std::string& version, const std::string& extra = "") {
  return "[MANUFACTURER]\r\nSIMVER=" + version + "\r\nID=KESTRO\r\nWWW=www.kestro.example\r\n" +
         extra;
}

// The fakes a main controller is wired over, for the fixtures that bring
// their own view (the headless one below, the real window in the window's
// QtTests): the controller is made over the view with MakeController.
struct ControllerFakes {
  // The wall clock is fixed at 2 March 2026, 13:04:05. log is built over wall, so wall must stay
  // declared before log.
  explicit ControllerFakes(std::string_view folder = "ks-shell-test")
      : dir(folder),
        services(trace),
        marker(trace),
        wall(MakeTime(2026, 3, 2, 13, 4, 5)),
        log(wall) {
    TraceSounds(dialogs, trace);
  }
  ControllerFakes(const ControllerFakes&) = delete;
  ControllerFakes& operator=(const ControllerFakes&) = delete;

  // The state is made first because the controller is built over *state. info is copied into the
  // state and then moved into the controller.
  void MakeController(View& view, StartupInfo info) {
    state = std::make_unique<ProgramState>(info, halt, log, messages, texts);
    controller =
        std::make_unique<MainController>(ShellParts{view, services.Roles(), log, messages, dialogs,
                                                    texts, halt, marker, clock, pump, wall},
                                         *state, std::move(info));
  }

  TempFolder dir;
  Trace trace;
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
  std::unique_ptr<ProgramState> state;
  std::unique_ptr<MainController> controller;
};

// The whole program without a window.
class HeadlessProgram : public ControllerFakes {
 public:
  // Puts the stamped manufacturer and language files into the temp folder before any controller
  // exists, so startup finds them.
  explicit HeadlessProgram(std::vector<std::string> args = {})
      : view(trace), args_(std::move(args)) {
    WriteFile(dir / "sim.mfr", Stamped(MfrText("1.18")));
    WriteFile(dir / "siml_en.msg", Stamped("[_HEADER_]\r\nfile=siml_en.msg\r\n"));
  }

  bool quick_start = false;  // set before the controller is made

  // The controller is built once, on the first call. quick_start and the arguments are read at
  // that moment, and later calls return the same controller.
  MainController& Controller() {
    if (!controller) {
      StartupInfo info;
      info.program_path = dir.File("kestrosim");
      info.args = args_;
      info.temp_dir = dir.File("tmp");
      info.quick_start = quick_start;
      MakeController(view, std::move(info));
    }
    return *controller;
  }

  // Create, show and the first timer tick, as the window delivers them.
  void Start() {
    // Each stage runs only if the one before left the controller running, so a create that stops
    // the program never gets a show or a timer tick.
    auto& c = Controller();
    c.FormCreate();
    if (c.Stopped()) return;
    c.FormShow();
    if (c.Stopped()) return;
    c.HandleTimer();
  }

  // The close request the window sends after View::Close; true when closed.
  bool RequestClose() {
    // When the close query refuses, FormClose and FormDestroy are not called and the result is
    // false.
    auto& c = Controller();
    if (!c.FormCloseQuery()) return false;
    c.FormClose();
    c.FormDestroy();
    return true;
  }

  // Members of the derived class are destroyed before those of the base. Without this reset the
  // controller would outlive the view it calls into.
  ~HeadlessProgram() { controller.reset(); }  // before the view it talks to

  RecordingView view;

 private:
  // Handed to the controller as its command-line arguments when Controller first builds it.
  std::vector<std::string> args_;
};

}  // namespace ks::test
