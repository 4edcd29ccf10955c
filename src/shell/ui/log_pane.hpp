#pragma once

#include <QTextEdit>

#include "shell/log_model.hpp"

class QAction;

namespace ks::ui {

// The read-only log pane ("LogText"): shows what the log model writes, with a
// copy / select-all pop-up menu.
class LogPane : public QTextEdit, public LogPaneView {
  Q_OBJECT
 public:
  explicit LogPane(QWidget* parent = nullptr);

  void Append(std::string_view text, bool bold, bool first) override;
  void Reload(const std::vector<LogRun>& runs) override;

  // The pop-up menu's items, as it would show them now.
  QAction* CopyAction() const { return copy_; }
  QAction* SelectAllAction() const { return select_all_; }
  void UpdatePopup();  // the copy item is enabled only with a selection
  // The pop-up menu's captions in the current language.
  void ApplyTexts();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Insert(std::string_view text, bool bold);
  // The pane shows the newest line while the user has not scrolled away
  // from the end. The document is laid out some time after an insert, so
  // the end is kept whenever the scroll range grows, not right after it.
  bool follow_ = true;
  QAction* copy_ = nullptr;
  QAction* select_all_ = nullptr;
};

}  // namespace ks::ui
