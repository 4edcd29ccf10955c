#pragma once

#include <QDialog>

#include "shell/help_files.hpp"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace ks {
class TextService;
}

namespace ks::ui {

// The program's help window: a help set shown in a browser, with a search
// over its section titles beside it.
class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  HelpWindow(const TextService& texts, QWidget* parent = nullptr);

  // Shows `file` at `anchor` (its top when empty); `search` puts the cursor
  // into the search field. Not modal.
  void Open(const QString& file, const QString& anchor, bool search);

  QTextBrowser* Browser() const { return browser_; }
  QLineEdit* SearchField() const { return search_; }
  QListWidget* Results() const { return results_; }

 private:
  void Search(const QString& key);

  QTextBrowser* browser_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListWidget* results_ = nullptr;
  QString file_;
  HelpIndex index_;
};

}  // namespace ks::ui
