#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace ks {
class MainController;
}
namespace ks::ui {
class MainWindow;
}

// Pictures of the program's own windows, for the documentation.

// The window's grab under a plain caption bar with its icon and title (an
// offscreen window has no frame of its own).
QImage GrabWithTitle(QWidget& window);

// Saves into `folder`: the main window with each of its menus opened, the
// about box, the EPROM pin-out window and the help window. False when a
// picture could not be saved (the reason goes to stderr).
bool SaveWindowPictures(ks::ui::MainWindow& window, ks::MainController& controller,
                        const QString& folder);
