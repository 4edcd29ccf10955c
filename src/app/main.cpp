// kestrosim: the program's entry. Builds the shell (controller, main window,
// log, progress and message windows), runs the start-up events and the event
// loop, and ends cleanly.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/exit_codes.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "common/tool_help.hpp"
#include "common/ui/qt_text.hpp"
#include "files/watch_mode.hpp"
#include "ipc/argument_channel.hpp"
#include "ipc/companion_role.hpp"
#include "ipc/forwarding.hpp"
#include "ipc/shared_object_repair.hpp"
#include "platform/config_location_linux.hpp"
#include "platform/large_pages.hpp"
#include "platform/pc_speaker.hpp"
#include "platform/posix_entry_services.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/system_clock.hpp"
#include "platform/system_info.hpp"
#include "platform/termination_signals.hpp"
#include "platform/wall_clock_system.hpp"
#include "program/program.hpp"
#include "program/ui/qt_program_window.hpp"
#include "program/ui/watch_driver.hpp"
#include "screenshots.hpp"
#include "shell/command_line.hpp"
#include "shell/log_model.hpp"
#include "shell/main_controller.hpp"
#include "shell/message_services.hpp"
#include "shell/process_entry.hpp"
#include "shell/progress_state.hpp"
#include "shell/ui/desktop_sound.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/main_window.hpp"
#include "shell/ui/message_window.hpp"
#include "shell/ui/modal_windows.hpp"
#include "shell/ui/platform_notices.hpp"
#include "shell/ui/progress_window.hpp"
#include "shell/ui/qt_translations.hpp"
#include "shell/unattended.hpp"
#include "texts/text_service.hpp"

namespace {

constexpr const char* kHelp =
    "usage: kestrosim [IGNORE_ZELKOR|nosplash] [SWITCH]...\n"
    "Control program for TORVAN EPROM simulators: loads data files into the\n"
    "buffers, lets you edit and check them, and downloads them into the units.\n"
    "\n"
    "  /FILEpath      load the file into logical simulator 1\n"
    "  /DOWNLOAD      download it, then close (unless /NOCLOSE)\n"
    "  /TVALPT /TVBLPT /TVBCOM   scan only these kinds of unit\n"
    "  /ZELKOR        poll the companion's command channel (see simctl(1))\n"
    "  ...            the other switches are listed in kestrosim(1)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "A start while another kestrosim runs hands its switches to that one and\n"
    "waits for its /FILE and /DOWNLOAD to be carried out.\n"
    "Exit code: 0 done, 1 start-up failed or wrong KESTROSIM_REGISTRY, 2 the\n"
    "/FILE load failed, 3 the /DOWNLOAD failed or was refused, 4 internal error,\n"
    "5 the command line does not fit (over 30 arguments, or one over 200\n"
    "characters): refused whole, nothing done.\n";

// How long a start that forwarded a load or download waits for the running
// instance to carry them out: longer than a line may wait for an open
// dialog in the running instance, plus the download itself.
constexpr std::uint32_t kForwardOutcomeMs = 15 * 60 * 1000;

// Lines a script must see on standard error even when the log is not
// mirrored there.
class StderrLines final : public ks::LogSink {
 public:
  void LogLine(std::string_view text, bool, bool, bool) override {
    std::fprintf(stderr, "kestrosim: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

// An internal error (an address outside the buffer): show it and end at once.
class QtHaltHandler final : public ks::HaltHandler {
 public:
  void Halt(const std::string& message) override {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), ks::ui::FromCore(message));
    QCoreApplication::quit();
    QCoreApplication::processEvents();
    std::_Exit(ks::kExitHalted);
  }
};

void ProcessEvents(void*) {
  QCoreApplication::processEvents();
}

// The program file's path, placed in the folder of the data files: beside the
// program, in KESTROSIM_HOME when it is set, or in the installed data folder.
std::string ProgramPath() {
  const QString exe = QCoreApplication::applicationFilePath();
  const QString folder = ks::ui::FromCore(ks::CurrentConfigLocation().program_folder);
  return ks::ui::ToCore(QDir(folder).filePath(QFileInfo(exe).fileName()));
}

// Messages from other instances: a forwarded command line (handled once the
// deferred start has installed the hook; lines that had to wait run from
// `deferred`'s ticks) and a second instance's parameters (the window comes to
// the front). A forwarding start is told what became of its line.
// What the single-instance block was found to need mending goes to `log`.
void LogEntryRepairs(ks::PosixEntryServices& entry, ks::LogSink& log,
                     const ks::TextService& texts) {
  for (const ks::SharedObjectRepair& r : entry.TakeRepairs()) log.LogLine(ks::RepairText(texts, r));
}

std::unique_ptr<QSocketNotifier> ListenToOtherInstances(ks::PosixEntryServices& entry,
                                                        ks::MainController& controller,
                                                        ks::ui::MainWindow& window,
                                                        QTimer& deferred, ks::LogSink& log,
                                                        const ks::TextService& texts) {
  const ks::MainController::ForwardReport report = [&entry](std::int32_t token, int outcome) {
    entry.Messages().Broadcast(ks::AppMessage{ks::kForwardOutcomeMessage, token, outcome});
  };
  QObject::connect(&deferred, &QTimer::timeout, &window, [&controller, report] {
    if (controller.ForwardsWaiting()) controller.RunDeferredForwards(report);
  });
  deferred.start(100);
  if (entry.Messages().Fd() < 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(entry.Messages().Fd(), QSocketNotifier::Read);
  QObject::connect(
      notifier.get(), &QSocketNotifier::activated, &window,
      [&entry, &controller, &window, &log, &texts, report] {
        ks::AppMessage m;
        while (entry.Messages().Receive(m)) {
          if (m.id != 0 && m.id == entry.MessageId()) {
            // The start that sent it waits for what became of its load and
            // download; a line that waits (the program is starting, or a
            // dialog is open) reports when it ran.
            const int outcome = controller.Stopped()
                                    ? ks::kForwardNotRun
                                    : controller.HandleAppMessage(m.first, m.second);
            if (outcome != ks::kForwardIgnored && outcome != ks::kForwardDeferred && m.second != 0)
              report(m.first, outcome);
          } else if (m.id == ks::kOneInstanceMessage) {
            entry.TakeSecondInstance();
            LogEntryRepairs(entry, log, texts);
            if (window.isMinimized()) window.showNormal();
            window.raise();
            window.activateWindow();
          }
        }
      });
  return notifier;
}

// KESTROSIM_SCREENSHOT=file: once the deferred start is done, save a grab of
// the main window there and close without saving.
void ScheduleScreenshot(QTimer& timer, ks::ui::MainWindow& window, ks::MainController& controller) {
  const char* shot = std::getenv("KESTROSIM_SCREENSHOT");
  if (shot == nullptr || shot[0] == '\0') return;
  const QString path = ks::ui::FromCore(shot);
  QObject::connect(&timer, &QTimer::timeout, &window, [&timer, &window, &controller, path] {
    if (!controller.Ready()) return;
    timer.stop();
    QCoreApplication::processEvents();
    if (!GrabWithTitle(window).save(path))
      std::fprintf(stderr, "kestrosim: cannot save %s\n", qPrintable(path));
    // KESTROSIM_SCREENSHOT_SET=folder: the menus and windows too.
    if (const char* set = std::getenv("KESTROSIM_SCREENSHOT_SET"); set != nullptr && set[0] != '\0')
      SaveWindowPictures(window, controller, ks::ui::FromCore(set));
    controller.CloseWithoutSave();
  });
  timer.start(300);
}

// KESTROSIM_COMMANDS=id,id,...: once the deferred start is done, run these
// command ids as if chosen from the menu, in order, then close the window as
// its close button does (the save-on-exit option applies). Scripts and
// whole-program tests drive a run that has no start-up switches this way.
void ScheduleCommands(QTimer& timer, ks::ui::MainWindow& window, ks::MainController& controller) {
  const char* list = std::getenv("KESTROSIM_COMMANDS");
  if (list == nullptr || list[0] == '\0') return;
  const QStringList ids = QString::fromLatin1(list).split(',', Qt::SkipEmptyParts);
  QObject::connect(&timer, &QTimer::timeout, &window, [&timer, &window, &controller, ids] {
    if (!controller.Ready()) return;
    timer.stop();
    for (const QString& id : ids) {
      bool ok = false;
      const int n = id.trimmed().toInt(&ok);
      if (ok)
        controller.HandleMenuItemClick(n);
      else
        std::fprintf(stderr, "kestrosim: KESTROSIM_COMMANDS: not a command id: %s\n",
                     qPrintable(id));
      if (controller.Stopped()) return;
    }
    window.close();
  });
  timer.start(100);
}

// SIGTERM, SIGINT and SIGHUP close the program as a close request that asks
// nothing, so that the close sequence runs (statistics, save on exit, run
// marker and registry entry removed). One that came earlier waits in the pipe
// until the event processing starts. Open modal windows (a dialog, a
// question, the start-up's port dialog) are closed as their Cancel would, a
// question answered No, until the close sequence has run (`dismiss` ticks):
// a logout or a service stop must end the program whatever window is open.
std::unique_ptr<QSocketNotifier> CloseOnSignals(ks::TerminationSignals& termination,
                                                ks::MainController& controller,
                                                ks::ui::MainWindow& window, QTimer& dismiss) {
  QObject::connect(&dismiss, &QTimer::timeout, &window, [&dismiss, &controller] {
    if (controller.Stopped()) dismiss.stop();
    ks::ui::DismissModalWindow();
  });
  if (!termination.Installed()) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(termination.Fd(), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, &window,
                   [&termination, &controller, &dismiss] {
                     if (termination.Take() == 0) return;
                     controller.CloseWithoutQuestions();
                     ks::ui::DismissModalWindow();
                     dismiss.start(20);
                   });
  return notifier;
}

// The progress window, the message window and the boxes; in an unattended
// run nobody is there to answer, and boxes and messages go to the log.
struct MessageWindows {
  MessageWindows(ks::ui::MainWindow& window, ks::LogModel& log, const ks::TextService& texts,
                 ks::Clock& clock, const ks::Pump& pump, bool unattended)
      : answers(log),
        boxes(unattended ? static_cast<ks::BoxRunner&>(answers) : window),
        progress(texts, pump, boxes, clock),
        progress_window(progress, &window),
        message_window(&window, &progress_window),
        sound(&ks::PcSpeakerTone),
        messages(texts,
                 unattended ? static_cast<ks::MessageWindowRunner&>(answers) : message_window,
                 boxes, sound, clock, pump) {
    if (unattended) window.SetBoxRunner(&answers);
    messages.SetProgress(&progress);
    messages.SetLog(&log);
  }

  ks::UnattendedAnswers answers;
  ks::BoxRunner& boxes;
  ks::ProgressCore progress;
  ks::ui::ProgressWindow progress_window;
  ks::ui::MessageWindow message_window;
  ks::ui::DesktopSound sound;
  ks::MessageServices messages;
};

// A second instance hands its parameters to the first; when it handed over
// a load or a download, it ends with their outcome.
int AwaitForwardOutcome(ks::PosixEntryServices& entry, ks::TerminationSignals& termination) {
  if (!entry.ForwardAwaitsOutcome()) return ks::kExitOk;
  std::string why;
  const int rc = entry.AwaitForwardOutcome(kForwardOutcomeMs, termination.Fd(), why);
  if (rc != ks::kExitOk) std::fprintf(stderr, "kestrosim: %s\n", why.c_str());
  return rc;
}

// What the halt does: an interactive run shows its box; in an unattended
// run nobody would click it away, so the text goes to the log (and to stderr
// unless the log goes there already) and the program ends.
struct Halts {
  Halts(ks::LogSink& log, bool log_on_stderr)
      : unattended(log, log_on_stderr ? nullptr : stderr, [](int code) { std::_Exit(code); }) {}
  ks::HaltHandler& Chosen(bool nobody_answers) {
    return nobody_answers ? static_cast<ks::HaltHandler&>(unattended)
                          : static_cast<ks::HaltHandler&>(interactive);
  }
  QtHaltHandler interactive;
  ks::UnattendedHalt unattended;
};

// The messages and the progress display follow the program's settings and
// state.
void FollowSettings(MessageWindows& shown, ks::ProgramState& state, const ks::Program& program) {
  shown.messages.SetPictureFile(
      ks::ui::ToCore(QDir(ks::ui::FromCore(state.identity.program_dir)).filePath("kestro.tpf")));
  shown.messages.SetSoundOption(&state.options.SoundType);
  shown.progress.SetWordOrganisation(&state.buffer.CURRVIEW);
  shown.progress.SetScanSwitches(&program.Switches());
  state.buffer.SetStorageAdvice(&ks::AdviseLargePages);
}

bool Equals(const char* value, std::string_view text) {
  return value != nullptr && value == text;
}

// A variable that switches something on: set, not empty and not "0".
bool Switched(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' && std::string(v) != "0";
}

ks::StartupInfo ReadStartupInfo(int argc, char** argv, const ks::ConfigLocation& config) {
  ks::StartupInfo info;
  info.program_path = ProgramPath();
  for (int i = 1; i < argc; ++i) info.args.emplace_back(argv[i]);
  ks::WriteBeginRunRecord(info.args, info.program_path);
  info.temp_dir = ks::RunMarkerFolder(ks::PerUserRuntimeDir(), ks::SharedObjectTag());
  info.config_file = config.file;
  // KESTROSIM_QUICK_START=1 (tests, scripts): no splash minimum and no
  // measurement of the processor's clock.
  info.quick_start = Switched("KESTROSIM_QUICK_START");
  return info;
}

// The start-up events, and the event loop of the first instance (a second
// one has handed its switches on); the exit code of the start and the close.
int RunEvents(ks::MainController& controller, ks::ui::MainWindow& window,
              const ks::TextService& texts, bool first_instance) {
  int rc = ks::kExitOk;
  controller.FormCreate();
  // The language is chosen now: Qt's own windows (the file dialogs) speak it
  // too.
  QTranslator qt_texts;
  ks::ui::InstallQtTranslations(qt_texts, texts.LanguageCode());
  if (!controller.Stopped() && first_instance) {
    // The window appears once it is initialised and back in its saved place:
    // shown before, it would stand in a corner of the screen behind the
    // splash, and the start-up error boxes would be placed over it there.
    controller.FormShow();
    if (!controller.Stopped()) {
      window.show();
      rc = QApplication::exec();
    }
  }
  if (controller.Stopped() && !controller.Ready() && !controller.Closed())
    rc = ks::kExitStartFailed;
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything else: neither starts the program nor reaches
  // a running one.
  if (ks::AnswerHelpOrVersion(argc, argv, "kestrosim", kHelp)) return ks::kExitOk;
  if (const std::string problem = ks::SharedObjectTagProblem(); !problem.empty()) {
    std::fprintf(stderr, "kestrosim: %s\n", problem.c_str());
    return ks::kExitStartFailed;
  }
  // First of all: a signal that comes while the program is still starting
  // waits in the pipe and closes it through the close sequence, so that the
  // exit code tells what the switches did not get to do.
  ks::TerminationSignals termination;
  ks::ui::InstallPlatformNoticeFilter();
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestrosim");
  QApplication::setQuitOnLastWindowClosed(true);

  const ks::ConfigLocation config_location = ks::CurrentConfigLocation();
  const ks::StartupInfo info = ReadStartupInfo(argc, argv, config_location);

  // A line that does not fit the parameter table, or the channel that hands
  // it to a running program, is refused whole: cut, a file name can name
  // another file and a line can lose its /DOWNLOAD.
  if (const std::string problem = ks::argument_channel::DoesNotFit(info.args); !problem.empty()) {
    std::fprintf(stderr, "kestrosim: the command line does not fit, nothing was done: %s\n",
                 problem.c_str());
    return ks::kExitCommandLine;
  }

  ks::TextService texts = ks::TextService::Program();
  ks::SystemClock clock;
  ks::Pump pump(&ProcessEvents, nullptr);
  ks::SystemWallClock wall;
  ks::LogModel log(wall);
  // KESTROSIM_LOG=stderr: the log goes to standard error too.
  const bool log_on_stderr = Equals(std::getenv("KESTROSIM_LOG"), "stderr");
  if (log_on_stderr) log.SetMirror(stderr);

  // The entry steps that involve other instances and the companion. The
  // single-instance objects are named after the program file as started.
  ks::PosixEntryServices entry(
      ks::SharedObjectTag(), ks::ui::ToCore(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()));
  ks::ui::MainWindow window;
  if (!ks::RunProcessEntry(entry, info.args, window)) return EXIT_FAILURE;
  window.SetApplicationTitle("");
  // A second instance hands its parameters to the first and shows nothing;
  // it ends with the outcome of the load and download it handed over.
  const bool first_instance = entry.AcquireSingleInstance(info.args);
  const int forward_rc = first_instance ? ks::kExitOk : AwaitForwardOutcome(entry, termination);

  log.SetView(window.LogPaneWidget());
  if (!entry.Notes().empty()) log.LogLine(entry.Notes());
  LogEntryRepairs(entry, log, texts);
  // KESTROSIM_UNATTENDED: nobody is there to answer; boxes go to the log.
  const bool unattended = Switched("KESTROSIM_UNATTENDED");
  MessageWindows shown(window, log, texts, clock, pump, unattended);
  ks::ProgressCore& progress = shown.progress;
  ks::MessageServices& messages = shown.messages;
  ks::ui::QtProgramWindow program_window(window, texts);
  // The scanning window's Cancel and break key stop a scan as the progress
  // window's Cancel stops an operation.
  program_window.SetScanCancel([&] { progress.UserChcePrerusitCinnost(); });
  StderrLines stderr_lines;
  ks::ProgramParts parts{{texts, clock, pump, log, messages, messages, progress, unattended,
                          log_on_stderr ? nullptr : &stderr_lines},
                         program_window,
                         config_location.program_folder,
                         info.args};
  parts.quick_start = info.quick_start;
  // Nobody would click the halt's error box away: the text goes to the log
  // (and to stderr unless the log goes there already) and the program ends.
  Halts halts(log, log_on_stderr);
  ks::HaltHandler& halt = halts.Chosen(unattended);
  // The program's state first; the parts and the controller work on it.
  ks::ProgramState state(info, halt, log, messages, texts);
  ks::Program program(std::move(parts), state);
  ks::PosixRunMarker marker;

  ks::MainController controller(ks::ShellParts{window, program.Roles(), log, messages, messages,
                                               texts, halt, marker, clock, pump, wall},
                                state, info);
  window.AttachController(&controller);
  program.SetArgumentChannel(entry.Arguments());

  QTimer deferred_forwards;
  const std::unique_ptr<QSocketNotifier> message_notifier =
      ListenToOtherInstances(entry, controller, window, deferred_forwards, log, texts);
  FollowSettings(shown, state, program);

  // Watch mode: file changes come through the watch descriptor; cycles start
  // from the timer only while no command, dialog or start-up step runs.
  ks::ui::WatchDriver watch_driver(
      program.WatchDescriptor(), [&] { program.Watch().FileEvents(); },
      [&] { controller.RunOperation([&] { program.PollWatch(); }); },
      [&] { return controller.Ready() && !controller.Stopped() && !controller.Busy(); });

  QTimer screenshot, commands;
  ScheduleScreenshot(screenshot, window, controller);
  ScheduleCommands(commands, window, controller);
  QTimer dismiss_modal;
  const std::unique_ptr<QSocketNotifier> signal_notifier =
      CloseOnSignals(termination, controller, window, dismiss_modal);

  int rc = RunEvents(controller, window, texts, first_instance);
  if (!first_instance) rc = forward_rc;
  if (rc == ks::kExitOk && first_instance) rc = program.SwitchExitCode();
  controller.FormDestroy();
  entry.CloseRunningSemaphore();
  return rc;
}
