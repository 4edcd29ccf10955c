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
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program_services.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "platform/config_location_linux.hpp"
#include "platform/large_pages.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/system_clock.hpp"
#include "platform/system_info.hpp"
#include "platform/wall_clock_system.hpp"
#include "shell/command_line.hpp"
#include "shell/log_model.hpp"
#include "shell/main_controller.hpp"
#include "shell/message_services.hpp"
#include "shell/process_entry.hpp"
#include "shell/progress_state.hpp"
#include "shell/shell_services.hpp"
#include "shell/unattended.hpp"
#include "shell/ui/desktop_sound.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/main_window.hpp"
#include "shell/ui/message_window.hpp"
#include "shell/ui/progress_window.hpp"
#include "texts/text_service.hpp"

namespace {

// An internal error (an address outside the buffer): show it and end at once.
class QtHaltHandler final : public ks::HaltHandler {
 public:
  void Halt(const std::string& message) override {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                          QString::fromLatin1(message.c_str()));
    QCoreApplication::quit();
    QCoreApplication::processEvents();
    std::_Exit(EXIT_FAILURE);
  }
};

void ProcessEvents(void*) {
  QCoreApplication::processEvents();
}

// The program file's path; KESTROSIM_HOME names another program folder (data
// files and configuration).
std::string ProgramPath() {
  const QString exe = QCoreApplication::applicationFilePath();
  if (const char* home = std::getenv("KESTROSIM_HOME"); home != nullptr && home[0] != '\0')
    return QDir(QString::fromLocal8Bit(home)).filePath(QFileInfo(exe).fileName()).toStdString();
  return exe.toStdString();
}

// The window's grab under a plain caption bar with its icon and title (an
// offscreen window has no frame of its own).
QImage GrabWithTitle(QWidget& window) {
  const QPixmap body = window.grab();
  constexpr int kBar = 26;
  QImage image(body.width(), body.height() + kBar, QImage::Format_RGB32);
  image.fill(QColor(0x2b, 0x4a, 0x7a));
  QPainter p(&image);
  int x = 6;
  if (const QIcon icon = window.windowIcon(); !icon.isNull()) {
    p.drawPixmap(x, 4, icon.pixmap(18, 18));
    x += 24;
  }
  QFont font = window.font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(x, 0, body.width() - x - 6, kBar), Qt::AlignVCenter | Qt::AlignLeft,
             window.windowTitle());
  p.drawPixmap(0, kBar, body);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestrosim");
  QApplication::setQuitOnLastWindowClosed(true);

  ks::StartupInfo info;
  info.program_path = ProgramPath();
  for (int i = 1; i < argc; ++i) info.args.emplace_back(argv[i]);
  ks::WriteBeginRunRecord(info.args, info.program_path);
  info.temp_dir = ks::PerUserRuntimeDir();
  info.config_file = ks::CurrentConfigLocation().file;

  ks::TextService texts;
  ks::SystemClock clock;
  ks::Pump pump(&ProcessEvents, nullptr);
  ks::SystemWallClock wall;
  ks::LogModel log(wall);
  if (const char* mirror = std::getenv("KESTROSIM_LOG"); mirror && std::string(mirror) == "stderr")
    log.SetMirror(stderr);

  // The entry steps that involve other instances and the companion.
  ks::EntryServices entry;
  ks::ui::MainWindow window;
  if (!ks::RunProcessEntry(entry, info.args, window)) return EXIT_FAILURE;
  window.SetApplicationTitle("");
  // A second instance hands its parameters to the first and shows nothing.
  const bool first_instance = entry.AcquireSingleInstance(info.args);

  log.SetView(window.LogPaneWidget());
  // KESTROSIM_UNATTENDED: nobody is there to answer; boxes go to the log.
  const char* unattended_env = std::getenv("KESTROSIM_UNATTENDED");
  const bool unattended = unattended_env != nullptr && unattended_env[0] != '\0' &&
                          std::string(unattended_env) != "0";
  ks::UnattendedAnswers unattended_answers(log);
  if (unattended) window.SetBoxRunner(&unattended_answers);
  ks::BoxRunner& boxes = unattended ? static_cast<ks::BoxRunner&>(unattended_answers) : window;
  ks::ProgressCore progress(texts, pump, boxes, clock);
  ks::ui::ProgressWindow progress_window(progress, &window);
  ks::ui::MessageWindow message_window(&window, &progress_window);
  ks::MessageWindowRunner& message_runner =
      unattended ? static_cast<ks::MessageWindowRunner&>(unattended_answers) : message_window;
  ks::ui::DesktopSound sound;
  ks::MessageServices messages(texts, message_runner, boxes, sound, clock, pump);
  messages.SetProgress(&progress);
  messages.SetLog(&log);
  ks::ProgramServices services(ks::ProgramParts{texts, clock, pump, log, messages, messages, progress,
                                                window, ks::CurrentConfigLocation().program_folder,
                                                info.args, unattended});
  ks::PosixRunMarker marker;
  QtHaltHandler halt;

  ks::MainController controller(ks::ShellParts{window, services, log, messages, messages, texts,
                                               halt, marker, clock, pump, wall},
                                info);
  window.AttachController(&controller);
  services.Attach(controller);
  messages.SetPictureFile(
      QDir(QString::fromStdString(controller.ProgramDir())).filePath("kestro.tpf").toStdString());
  messages.SetSoundOption(&controller.Options().SoundType);
  progress.SetWordOrganisation(&controller.Buffer().CURRVIEW);
  controller.Buffer().SetStorageAdvice(&ks::AdviseLargePages);

  // KESTROSIM_SCREENSHOT=file: once the deferred start is done, save a grab
  // of the main window there and close without saving.
  QTimer screenshot;
  if (const char* shot = std::getenv("KESTROSIM_SCREENSHOT"); shot != nullptr && shot[0] != '\0') {
    const QString path = QString::fromLocal8Bit(shot);
    QObject::connect(&screenshot, &QTimer::timeout, &window, [&, path] {
      if (!controller.Ready()) return;
      screenshot.stop();
      QCoreApplication::processEvents();
      if (!GrabWithTitle(window).save(path))
        std::fprintf(stderr, "kestrosim: cannot save %s\n", shot);
      controller.CloseWithoutSave();
    });
    screenshot.start(300);
  }

  int rc = EXIT_SUCCESS;
  controller.FormCreate();
  if (!controller.Stopped() && first_instance) {
    window.show();
    controller.FormShow();
    if (!controller.Stopped()) rc = QApplication::exec();
  }
  if (controller.Stopped() && !controller.Ready()) rc = EXIT_FAILURE;
  controller.FormDestroy();
  entry.CloseRunningSemaphore();
  return rc;
}
