/*
 * Saves PNG pictures of the main window with each menu open, of the About and pinout windows, and
 * of the help window. Each picture gets a painted caption bar because a widget grab has no window
 * frame. Modal windows are caught by a timer that fires inside their own event loop. A failed
 * picture is reported and makes the result false, but the remaining pictures are still attempted.
 */
#include "screenshots.hpp"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "shell/command_ids.hpp"
#include "shell/main_controller.hpp"
#include "shell/ui/help_window.hpp"
#include "shell/ui/main_window.hpp"

namespace {

// Height in pixels of the painted caption. WithMenuOpen also uses it to shift the menu picture
// down.
constexpr int kCaptionBar = 26;

bool Save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name);
  if (image.save(path)) return true;
  std::fprintf(stderr, "kestrosim: cannot save %s\n", qPrintable(path));
  return false;
}

// The main window with the menu `name` opened below its title in the menu bar.
QImage WithMenuOpen(ks::ui::MainWindow& window, const QString& name) {
  auto* menu = window.findChild<QMenu*>(name);
  // A missing menu yields an empty image, which is still passed to Save.
  if (menu == nullptr) return {};
  QMenuBar* bar = window.menuBar();
  const QRect title = bar->actionGeometry(menu->menuAction());
  bar->setActiveAction(menu->menuAction());
  menu->popup(bar->mapToGlobal(title.bottomLeft()));
  // Processing events lets the popup show and settle before anything is grabbed.
  QCoreApplication::processEvents();
  QImage image = GrabWithTitle(window);
  // The popup is a separate window, so the main window's grab does not include it. It is painted
  // at its offset from the window, moved down by the caption: a menu at (110,230) over a window at
  // (100,200) lands at (10,56).
  const QPoint at = menu->pos() - window.mapToGlobal(QPoint(0, 0)) + QPoint(0, kCaptionBar);
  QPainter p(&image);
  p.drawPixmap(at, menu->grab());
  p.end();
  menu->hide();
  bar->setActiveAction(nullptr);
  QCoreApplication::processEvents();
  return image;
}

// Runs a command that opens a modal window and grabs that window.
QImage GrabModal(ks::MainController& controller, int command) {
  QImage image;
  // HandleMenuItemClick blocks in the modal's event loop; this timer fires inside that loop 200 ms
  // later, grabs the modal and closes it so the call returns. If no modal window is active, the
  // image stays null.
  QTimer::singleShot(200, [&image] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      image = GrabWithTitle(*modal);
      modal->close();
    }
  });
  controller.HandleMenuItemClick(command);
  return image;
}

}  // namespace

QImage GrabWithTitle(QWidget& window) {
  const QPixmap body = window.grab();
  // The image is the widget's grab plus the caption strip, with the strip filled with the caption
  // colour.
  QImage image(body.width(), body.height() + kCaptionBar, QImage::Format_RGB32);
  image.fill(QColor(0x2b, 0x4a, 0x7a));
  QPainter p(&image);
  int x = 6;
  // The icon is drawn at 18x18 pixels when the window has one, and the title then starts 24 pixels
  // further right.
  if (const QIcon icon = window.windowIcon(); !icon.isNull()) {
    p.drawPixmap(x, 4, icon.pixmap(18, 18));
    x += 24;
  }
  QFont font = window.font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(x, 0, body.width() - x - 6, kCaptionBar), Qt::AlignVCenter | Qt::AlignLeft,
             window.windowTitle());
  p.drawPixmap(0, kCaptionBar, body);
  return image;
}

bool SaveWindowPictures(ks::ui::MainWindow& window, ks::MainController& controller,
                        const QString& folder) {
  bool ok = true;
  // Save is called before the && with ok, so a failure never skips the remaining pictures.
  for (const auto& [menu, file] :
       {std::pair{"FileMenu", "menu-file.png"}, std::pair{"DeviceMenu", "menu-device.png"},
        std::pair{"BufferMenu", "menu-buffer.png"}, std::pair{"OptionsMenu", "menu-options.png"},
        std::pair{"HelpMenu", "menu-help.png"}})
    ok = Save(WithMenuOpen(window, menu), folder, file) && ok;
  ok = Save(GrabModal(controller, ks::kCmdAbout), folder, "about-box.png") && ok;
  ok = Save(GrabModal(controller, ks::kCmdEpromPinout), folder, "pinout-window.png") && ok;
  // The help window is not modal: after processing events it is taken from the main window, and a
  // null pointer means it did not open.
  controller.HandleMenuItemClick(ks::kCmdHelpContents);
  QCoreApplication::processEvents();
  if (ks::ui::HelpWindow* help = window.Help()) {
    ok = Save(GrabWithTitle(*help), folder, "help-window.png") && ok;
    help->close();
  } else {
    std::fprintf(stderr, "kestrosim: the help window did not open\n");
    ok = false;
  }
  return ok;
}
