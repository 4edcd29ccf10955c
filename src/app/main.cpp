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
#include "ipc/companion_role.hpp"
#include "ipc/forwarding.hpp"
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
    "/FILE load failed, 3 the /DOWNLOAD failed or was refused, 4 internal error.\n";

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

  ks::StartupInfo info;
  info.program_path = ProgramPath();
  for (int i = 1; i < argc; ++i) info.args.emplace_back(argv[i]);
  ks::WriteBeginRunRecord(info.args, info.program_path);
  info.temp_dir = ks::RunMarkerFolder(ks::PerUserRuntimeDir(), ks::SharedObjectTag());
  const ks::ConfigLocation config_location = ks::CurrentConfigLocation();
  info.config_file = config_location.file;
  // KESTROSIM_QUICK_START=1 (tests, scripts): no splash minimum and no
  // measurement of the processor's clock.
  const char* quick_env = std::getenv("KESTROSIM_QUICK_START");
  info.quick_start = quick_env != nullptr && quick_env[0] != '\0' && std::string(quick_env) != "0";

  ks::TextService texts = ks::TextService::Program();
  ks::SystemClock clock;
  ks::Pump pump(&ProcessEvents, nullptr);
  ks::SystemWallClock wall;
  ks::LogModel log(wall);
  const char* mirror = std::getenv("KESTROSIM_LOG");
  const bool log_on_stderr = mirror != nullptr && std::string(mirror) == "stderr";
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
  int forward_rc = ks::kExitOk;
  if (!first_instance && entry.ForwardAwaitsOutcome()) {
    std::string why;
    forward_rc = entry.AwaitForwardOutcome(kForwardOutcomeMs, termination.Fd(), why);
    if (forward_rc != ks::kExitOk) std::fprintf(stderr, "kestrosim: %s\n", why.c_str());
  }

  log.SetView(window.LogPaneWidget());
  if (!entry.Notes().empty()) log.LogLine(entry.Notes());
  // KESTROSIM_UNATTENDED: nobody is there to answer; boxes go to the log.
  const char* unattended_env = std::getenv("KESTROSIM_UNATTENDED");
  const bool unattended =
      unattended_env != nullptr && unattended_env[0] != '\0' && std::string(unattended_env) != "0";
  ks::UnattendedAnswers unattended_answers(log);
  if (unattended) window.SetBoxRunner(&unattended_answers);
  ks::BoxRunner& boxes = unattended ? static_cast<ks::BoxRunner&>(unattended_answers) : window;
  ks::ProgressCore progress(texts, pump, boxes, clock);
  ks::ui::ProgressWindow progress_window(progress, &window);
  ks::ui::MessageWindow message_window(&window, &progress_window);
  ks::MessageWindowRunner& message_runner =
      unattended ? static_cast<ks::MessageWindowRunner&>(unattended_answers) : message_window;
  ks::ui::DesktopSound sound(&ks::PcSpeakerTone);
  ks::MessageServices messages(texts, message_runner, boxes, sound, clock, pump);
  messages.SetProgress(&progress);
  messages.SetLog(&log);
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
  if (info.quick_start) parts.processor_measure_ms = 0;
  // Nobody would click the halt's error box away: the text goes to the log
  // (and to stderr unless the log goes there already) and the program ends.
  QtHaltHandler interactive_halt;
  ks::UnattendedHalt unattended_halt(log, log_on_stderr ? nullptr : stderr,
                                     [](int code) { std::_Exit(code); });
  ks::HaltHandler& halt = unattended ? static_cast<ks::HaltHandler&>(unattended_halt)
                                     : static_cast<ks::HaltHandler&>(interactive_halt);
  // The program's state first; the parts and the controller work on it.
  ks::ProgramState state(info, halt, log, messages, texts);
  ks::Program program(std::move(parts), state);
  ks::PosixRunMarker marker;

  ks::MainController controller(ks::ShellParts{window, program.Roles(), log, messages, messages,
                                               texts, halt, marker, clock, pump, wall},
                                state, info);
  window.AttachController(&controller);
  program.SetArgumentChannel(entry.Arguments());

  // Messages from other instances: a forwarded command line (handled once
  // the deferred start has installed the hook) and a second instance's
  // parameters (the window comes to the front).
  const auto report_forward = [&](std::int32_t token, int outcome) {
    entry.Messages().Broadcast(ks::AppMessage{ks::kForwardOutcomeMessage, token, outcome});
  };
  QTimer deferred_forwards;
  QObject::connect(&deferred_forwards, &QTimer::timeout, &window, [&] {
    if (controller.ForwardsWaiting()) controller.RunDeferredForwards(report_forward);
  });
  deferred_forwards.start(100);
  std::unique_ptr<QSocketNotifier> message_notifier;
  if (entry.Messages().Fd() >= 0) {
    message_notifier =
        std::make_unique<QSocketNotifier>(entry.Messages().Fd(), QSocketNotifier::Read);
    QObject::connect(message_notifier.get(), &QSocketNotifier::activated, &window, [&] {
      ks::AppMessage m;
      while (entry.Messages().Receive(m)) {
        if (m.id != 0 && m.id == entry.MessageId()) {
          // The start that sent it waits for what became of its load and
          // download; a line that waits (the program is starting, or a
          // dialog is open) reports when it ran.
          const int outcome = controller.Stopped() ? ks::kForwardNotRun
                                                   : controller.HandleAppMessage(m.first, m.second);
          if (outcome != ks::kForwardIgnored && outcome != ks::kForwardDeferred && m.second != 0)
            report_forward(m.first, outcome);
        } else if (m.id == ks::kOneInstanceMessage) {
          entry.TakeSecondInstance();
          if (window.isMinimized()) window.showNormal();
          window.raise();
          window.activateWindow();
        }
      }
    });
  }
  messages.SetPictureFile(
      ks::ui::ToCore(QDir(ks::ui::FromCore(controller.ProgramDir())).filePath("kestro.tpf")));
  messages.SetSoundOption(&controller.Options().SoundType);
  progress.SetWordOrganisation(&controller.Buffer().CURRVIEW);
  progress.SetScanSwitches(&program.Switches());
  controller.Buffer().SetStorageAdvice(&ks::AdviseLargePages);

  // Watch mode: file changes come through the watch descriptor; cycles start
  // from the timer only while no command, dialog or start-up step runs.
  ks::ui::WatchDriver watch_driver(
      program.WatchDescriptor(), [&] { program.Watch().FileEvents(); },
      [&] { controller.RunOperation([&] { program.PollWatch(); }); },
      [&] { return controller.Ready() && !controller.Stopped() && !controller.Busy(); });

  // KESTROSIM_SCREENSHOT=file: once the deferred start is done, save a grab
  // of the main window there and close without saving.
  QTimer screenshot;
  if (const char* shot = std::getenv("KESTROSIM_SCREENSHOT"); shot != nullptr && shot[0] != '\0') {
    const QString path = ks::ui::FromCore(shot);
    QObject::connect(&screenshot, &QTimer::timeout, &window, [&, path] {
      if (!controller.Ready()) return;
      screenshot.stop();
      QCoreApplication::processEvents();
      if (!GrabWithTitle(window).save(path))
        std::fprintf(stderr, "kestrosim: cannot save %s\n", shot);
      // KESTROSIM_SCREENSHOT_SET=folder: the menus and windows too.
      if (const char* set = std::getenv("KESTROSIM_SCREENSHOT_SET");
          set != nullptr && set[0] != '\0')
        SaveWindowPictures(window, controller, ks::ui::FromCore(set));
      controller.CloseWithoutSave();
    });
    screenshot.start(300);
  }

  // KESTROSIM_COMMANDS=id,id,...: once the deferred start is done, run these
  // command ids as if chosen from the menu, in order, then close the window
  // as its close button does (the save-on-exit option applies). Scripts and
  // whole-program tests drive a run that has no start-up switches this way.
  QTimer commands;
  if (const char* list = std::getenv("KESTROSIM_COMMANDS"); list != nullptr && list[0] != '\0') {
    const QStringList ids = QString::fromLatin1(list).split(',', Qt::SkipEmptyParts);
    QObject::connect(&commands, &QTimer::timeout, &window, [&, ids] {
      if (!controller.Ready()) return;
      commands.stop();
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
    commands.start(100);
  }

  // SIGTERM, SIGINT and SIGHUP close the program as a close request that
  // asks nothing, so that the close sequence runs (statistics, save on exit,
  // run marker and registry entry removed). One that came earlier waits in
  // the pipe until the event processing starts.
  // Open modal windows (a dialog, a question, the start-up's port dialog)
  // are closed as their Cancel would, a question answered No, until the
  // close sequence has run: a logout or a service stop must end the
  // program whatever window is open.
  std::unique_ptr<QSocketNotifier> signal_notifier;
  QTimer dismiss_modal;
  QObject::connect(&dismiss_modal, &QTimer::timeout, &window, [&] {
    if (controller.Stopped()) dismiss_modal.stop();
    ks::ui::DismissModalWindow();
  });
  if (termination.Installed()) {
    signal_notifier = std::make_unique<QSocketNotifier>(termination.Fd(), QSocketNotifier::Read);
    QObject::connect(signal_notifier.get(), &QSocketNotifier::activated, &window, [&] {
      if (termination.Take() == 0) return;
      controller.CloseWithoutQuestions();
      ks::ui::DismissModalWindow();
      dismiss_modal.start(20);
    });
  }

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
  if (!first_instance) rc = forward_rc;
  if (rc == ks::kExitOk && first_instance) rc = program.SwitchExitCode();
  controller.FormDestroy();
  entry.CloseRunningSemaphore();
  return rc;
}
