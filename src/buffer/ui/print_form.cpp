/*
 * Builds the print dialog, which has start and end hex fields, an external editor path, and
 * Browse, OK and Cancel buttons, and moves its values to and from a PrintDialogModel. Load binds
 * the model and fills the fields, and Ok does nothing until a model is bound. Ok writes the fields
 * into the model before it asks the accept callback, so when the callback refuses, the model
 * already holds the typed values and the dialog stays open. An event filter on the three fields
 * turns Enter, Down and Up into focus moves between them.
 */
#include "buffer/ui/print_form.hpp"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "common/help_contexts.hpp"
#include "common/ui/help_context.hpp"

namespace ks::ui {

PrintForm::PrintForm(const TextService& texts, QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, kHelpPrint);
  const auto tr = [&texts](const char* s) { return QString::fromStdString(texts.Translate(s)); };
  setWindowTitle(tr("Print Buffer"));
  auto* grid = new QGridLayout(this);
  start_ = new HexEdit(this);
  end_ = new HexEdit(this);
  // Both address fields are hexadecimal and take at most six digits.
  for (HexEdit* e : {start_, end_}) {
    e->SetBase(NumBase::ebHex);
    e->SetMaxDigits(6);
  }
  editor_ = new QLineEdit(this);
  // Paths longer than 74 characters can't be typed into the editor field.
  editor_->setMaxLength(74);
  editor_->setMinimumWidth(320);
  browse_ = new QPushButton(tr("Browse"), this);
  ok_ = new QPushButton(tr("OK"), this);
  cancel_ = new QPushButton(tr("Cancel"), this);
  ok_->setDefault(true);
  grid->addWidget(new QLabel(tr("Block start:"), this), 0, 0);
  grid->addWidget(start_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("h"), this), 0, 2);
  grid->addWidget(new QLabel(tr("Block end:"), this), 1, 0);
  grid->addWidget(end_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("h"), this), 1, 2);
  grid->addWidget(new QLabel(tr("External editor:"), this), 2, 0);
  grid->addWidget(editor_, 2, 1, 1, 2);
  grid->addWidget(browse_, 2, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 3, 0, 1, 4);
  // Filtering the three fields lets eventFilter take Enter before it reaches the dialog, so Enter
  // in a field never presses the default OK button.
  for (QWidget* w :
       {static_cast<QWidget*>(start_), static_cast<QWidget*>(end_), static_cast<QWidget*>(editor_)})
    w->installEventFilter(this);
  connect(ok_, &QPushButton::clicked, this, &PrintForm::Ok);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // tr is copied into the slot, but it holds texts by reference, so the TextService must outlive
  // the dialog.
  connect(browse_, &QPushButton::clicked, this, [this, tr] {
    // A chooser set through SetBrowse replaces the standard open-file dialog, and an empty result,
    // as from cancelling, leaves the field unchanged.
    const QString file = browse_file_
                             ? browse_file_(this)
                             : QFileDialog::getOpenFileName(this, tr("Browse files"), QString(),
                                                            tr("All files (*)"));
    if (!file.isEmpty()) editor_->setText(file);
  });
}

void PrintForm::Load(PrintDialogModel& model, const std::function<bool()>& accept) {
  model_ = &model;
  accept_ = accept;
  // The limits are set before the values, so both fields are bounded to 0..MaxAddress when the
  // model's start and end are shown.
  for (HexEdit* e : {start_, end_}) e->SetLimits(0, model.MaxAddress());
  start_->SetValue(model.start);
  end_->SetValue(model.end);
  editor_->setText(QString::fromStdString(model.editor));
  // Focus starts on the block start with its text selected, so typing replaces the old address.
  start_->setFocus();
  start_->selectAll();
}

bool PrintForm::Run(PrintDialogModel& model, const std::function<bool()>& accept) {
  Load(model, accept);
  // exec blocks until Ok accepts or Cancel or Escape rejects, and Run returns true only when the
  // dialog was accepted.
  return exec() == QDialog::Accepted;
}

void PrintForm::Ok() {
  if (!model_) return;
  // The HexEdit values are cast to the model's std::int32_t fields.
  model_->start = static_cast<std::int32_t>(start_->Value());
  model_->end = static_cast<std::int32_t>(end_->Value());
  model_->editor = editor_->text().toStdString();
  // Without an accept callback, OK never closes the dialog, and a callback that returns false
  // leaves it open for correction.
  if (accept_ && accept_()) accept();
}

bool PrintForm::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are rerouted, and every other event gets the dialog's default filtering.
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  QWidget* next = nullptr;
  // Enter and Down both move forward: from start to end, from end to the editor field, and from
  // the editor field to OK.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
    next = watched == start_ ? static_cast<QWidget*>(end_)
           : watched == end_ ? static_cast<QWidget*>(editor_)
                             : static_cast<QWidget*>(ok_);
  } else if (key == Qt::Key_Up) {
    // Up moves back: from the editor field to end, from end to start, and from start it wraps to
    // Cancel.
    next = watched == editor_ ? static_cast<QWidget*>(end_)
           : watched == end_  ? static_cast<QWidget*>(start_)
                              : static_cast<QWidget*>(cancel_);
  }
  // Any other key reaches the field as usual.
  if (next == nullptr) return QDialog::eventFilter(watched, event);
  next->setFocus();
  // Returning true consumes the key, so the field never sees it.
  return true;
}

}  // namespace ks::ui
