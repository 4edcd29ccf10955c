#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/buffer_print.hpp"
#include "common/ui/hex_edit.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// The print dialog ("TTlacForm"): block start and end, the external editor,
// "Browse", "OK" and "Cancel". Enter and Down move the focus start -> end ->
// editor -> OK, Up moves back (to Cancel from the start field).
class PrintForm : public QDialog, public PrintDialogRunner {
  Q_OBJECT
 public:
  PrintForm(const TextService& texts, QWidget* parent = nullptr);
  bool Run(PrintDialogModel& model, const std::function<bool()>& accept) override;
  // Shows the model's values without running (tests).
  void Load(PrintDialogModel& model, const std::function<bool()>& accept);

  // The file chooser of "Browse": the chosen file, empty when cancelled.
  void SetBrowse(std::function<QString(QWidget* parent)> browse) {
    browse_file_ = std::move(browse);
  }
  QPushButton* BrowseButton() const { return browse_; }

  HexEdit* StartEdit() const { return start_; }
  HexEdit* EndEdit() const { return end_; }
  QLineEdit* EditorEdit() const { return editor_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Ok();

  PrintDialogModel* model_ = nullptr;
  std::function<bool()> accept_;
  std::function<QString(QWidget*)> browse_file_;
  HexEdit *start_ = nullptr, *end_ = nullptr;
  QLineEdit* editor_ = nullptr;
  QPushButton *browse_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
};

}  // namespace ks::ui
