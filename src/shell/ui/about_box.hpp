#pragma once

#include <QDialog>

#include "shell/menu_windows.hpp"

namespace ks {
class TextService;
}

namespace ks::ui {

// The about box: the logo, the program's title, version and build date, the
// manufacturer information and the licences of the libraries the program
// ships with.
class AboutBox : public QDialog {
  Q_OBJECT
 public:
  AboutBox(const AboutInfo& about, const TextService& texts, QWidget* parent = nullptr);
};

}  // namespace ks::ui
