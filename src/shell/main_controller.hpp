#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "common/clock.hpp"
#include "common/help_contexts.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "shell/command_ids.hpp"
#include "shell/manufacturer_info.hpp"
#include "shell/program_state.hpp"
#include "shell/run_marker.hpp"
#include "shell/shell_roles.hpp"
#include "shell/view.hpp"
#include "shell/wall_clock.hpp"
#include "texts/text_service.hpp"

namespace ks {

// Everything the controller talks to.
struct ShellParts {
  View& view;
  ShellRoles roles;
  LogSink& log;
  MessageSink& messages;
  DialogService& dialogs;
  const TextService& texts;
  HaltHandler& halt;
  RunMarkerFile& marker;
  Clock& clock;
  const Pump& pump;
  WallClock& wall;
};

inline constexpr const char* kRunMarkerName = "simu$$0~.tmp";

// The main window's controller: start-up, the deferred start, commands it
// handles itself and the close sequence. It works on the program's state;
// other subsystems are reached through their roles and the window through
// View.
class MainController {
 public:
  MainController(ShellParts parts, ProgramState& state, StartupInfo info);

  // --- events, in the order the window delivers them
  void FormCreate();
  void FormShow();
  void InicializujProgram();
  void HandleTimer();         // tick of the 200 ms main timer
  void CheckOtherAppTimer();  // tick of the 100 ms companion poll timer
  void HandleMenuItemClick(int id);
  // The command ids the controller answers itself (the close commands and
  // "Save options": the configuration file, and the simulator setup of a run
  // without parameters).
  static bool HandlesCommand(int id);
  // The id of the last dispatched command; 0 before the first.
  int LastCommand() const { return last_command_; }
  // A forwarded command line; what became of it (see CompanionRole). While
  // the program is not ready yet, or an operation runs (a dialog is open),
  // its parameters are taken from the block and it waits: kForwardDeferred.
  int HandleAppMessage(std::int32_t token, std::int32_t value);
  // Runs the lines that waited, once nothing runs; `report` gets each
  // one's token and outcome. Lines that waited longer than their sender
  // waits for them are dropped (and logged) unrun.
  using ForwardReport = std::function<void(std::int32_t token, int outcome)>;
  void RunDeferredForwards(const ForwardReport& report);
  bool ForwardsWaiting() const { return !deferred_.empty(); }
  // How long a forwarded line may wait: less than its sender waits.
  static constexpr std::uint32_t kForwardWaitMs = 5 * 60 * 1000;
  // Another event source's long work (a watch mode cycle: reload and
  // download), run as an operation so that a close request waits for it.
  void RunOperation(const std::function<void()>& work) {
    OperationScope operation(*this);
    work();
  }
  void HandleAppActivate();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // Hint and help hooks. A help request opens the help at its context;
  // kHelpOnLastCommand at that of the last dispatched command.
  void ShowHint(std::string_view hint);
  void HelpRequest(int data);
  // Logo click: the about box with the manufacturer information.
  void ObrazokClick();
  std::string AboutText() const;

  void CloseWithoutSave();
  void CloseWithSave();
  // A close request nobody is asked about (the program was told to end by a
  // signal): the save-on-exit option "ask" counts as No, and failures go to
  // the log instead of message boxes.
  void CloseWithoutQuestions();
  void RefreshSimPanels();
  void RefreshAddressInfo();

  // --- state
  bool Stopped() const { return stop_; }
  bool Ready() const { return state_.ready; }
  // The close sequence ran (as opposed to a start-up that failed).
  bool Closed() const { return closed_; }
  // An event handler is running an operation (a command, the deferred start,
  // a companion poll, a forwarded command line); a close request then waits
  // for its end.
  bool Busy() const { return busy_depth_ > 0; }
  bool ClosePending() const { return close_pending_; }
  bool DeferredStartPending() const { return deferred_pending_; }
  bool DriverActive() const { return state_.driver_active; }
  bool LanguageTestMode() const { return language_test_; }
  CloseMode Mode() const { return state_.close_mode; }
  int ManufacturerResult() const { return mfr_result_; }
  const ManufacturerInfo& Manufacturer() const { return state_.identity.maker; }
  ProgramOptions& Options() { return state_.options; }
  BufferState& Buffer() { return state_.buffer; }
  const std::string& Title() const { return state_.identity.title; }
  const std::string& ProgramDir() const { return state_.identity.program_dir; }
  // The program file name without extension, upper-cased.
  const std::string& ProgramName() const { return state_.identity.program_name; }
  const std::string& ConfigFileName() const { return state_.identity.config_file; }
  std::string RunMarkerPath() const;
  // The window's minimum size, set during initialisation (for its resize
  // rules).
  int MinWidth() const { return min_width_; }
  int MinHeight() const { return min_height_; }
  const ForwardReceiver& Forwarding() const { return forward_; }

 private:
  // Splash, configuration, languages, menus, title, size limits, and the
  // deferred start's timer; false when start-up must end.
  bool InitialiseSteps();
  void Terminate();
  std::string BuildTitle() const;
  void SaveSettings();
  // Language report, then the close mode or the save-on-exit option
  // decides whether settings are saved and whether the close goes on.
  bool CloseQuery();
  void FitFirstStartWindow();
  void LogWelcome();
  std::string InDir(std::string_view name) const;
  // Information or error notice: a message box, or a log line when nobody
  // is asked.
  void Notice(BoxIcon icon, std::string_view caption, const std::string& text);

  // Marks an event handler that may run a long operation. A close request
  // that arrives meanwhile cancels the operation and is made again once the
  // outermost handler has returned, so that the close sequence never frees
  // what the operation still uses.
  class OperationScope {
   public:
    explicit OperationScope(MainController& c) : c_(c) { ++c_.busy_depth_; }
    ~OperationScope() { c_.EndOperation(); }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

   private:
    MainController& c_;
  };
  void EndOperation();

  ShellParts p_;
  ProgramState& state_;
  StartupInfo info_;
  int mfr_result_ = -1;

  bool stop_ = false;
  bool deferred_pending_ = false;
  bool busy_ = true;
  bool language_test_ = false;
  ForwardReceiver forward_;
  struct DeferredForward {
    std::int32_t token;
    std::vector<std::string> params;
    std::uint32_t since;  // tick of its arrival
  };
  std::deque<DeferredForward> deferred_;
  bool splash_open_ = false;
  std::uint32_t splash_shown_at_ = 0;
  int busy_depth_ = 0;
  bool close_pending_ = false;  // a close request waits for the running operation
  // A close request came that nobody refused yet: forwarded lines wait.
  bool close_requested_ = false;
  bool closed_ = false;
  bool cancel_held_ = false;   // operations are cancelled while the close waits
  bool no_questions_ = false;  // the close asks nothing (CloseWithoutQuestions)
  int last_command_ = 0;
  int min_width_ = 0, min_height_ = 0;
};

}  // namespace ks
