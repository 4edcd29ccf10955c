/*
 * Builds and runs a modal message dialog: a message label, a monospaced text picture, a question
 * label, a hidden list and a Yes/No or OK button row. Run calls Prepare to fill and size the
 * labels for a request, raises the progress window when asked, then blocks in exec and returns
 * result_. Buttons, the list's double click, keys and Dismiss all close through Finish, which
 * stores the answer (1 Yes, 0 No, -1 OK or Cancel) before closing, so result_ and the dialog's own
 * result code stay in step.
 */
#include "shell/ui/message_window.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"

namespace ks::ui {
namespace {
// Converts a core string and turns Windows line ends into single newlines, so the split on '\n' in
// Prepare measures real lines.
QString Q(std::string_view s) {
  QString t = FromCore(s);
  t.replace("\r\n", "\n");
  return t;
}
}  // namespace

MessageWindow::MessageWindow(QWidget* main, QWidget* progress)
    : QDialog(main), progress_(progress) {
  setObjectName("SureWindowForm");
  setModal(true);
  auto* col = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName("MessageLabel");
  message_->setWordWrap(true);
  question_ = new QLabel(this);
  question_->setObjectName("QuestionLabel");
  question_->setWordWrap(true);
  picture_ = new QLabel(this);
  picture_->setObjectName("PictureLabel");
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  picture_->setFont(mono);
  list_ = new QListWidget(this);
  list_->setObjectName("SureBox");
  list_->hide();
  col->addWidget(message_);
  col->addWidget(picture_, 0, Qt::AlignHCenter);
  col->addWidget(question_);
  col->addWidget(list_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  yes_ = new QPushButton(this);
  yes_->setObjectName("btnYes");
  no_ = new QPushButton(this);
  no_->setObjectName("btnNo");
  row->addWidget(yes_);
  row->addWidget(no_);
  row->addStretch(1);
  col->addLayout(row);
  // With no question the one visible button reads OK, so it yields -1 rather than Yes.
  connect(yes_, &QPushButton::clicked, this, [this] { Finish(yes_no_ ? 1 : -1); });
  connect(no_, &QPushButton::clicked, this, [this] { Finish(0); });
  // The constructor hides list_; a double click on it closes as Cancel.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Finish(-1); });
}

void MessageWindow::Finish(int result) {
  result_ = result;
  // Only Yes is Accepted; No, OK and Cancel are all Rejected, so callers read Result, not exec's
  // return code.
  done(result == 1 ? Accepted : Rejected);
}

void MessageWindow::Prepare(const MessageWindowRequest& r) {
  // Reset first, so a window closed any other way reports -1 and not the previous request's
  // answer.
  result_ = -1;
  yes_no_ = r.yes_no;
  message_->clear();
  question_->clear();
  picture_->clear();

  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screen_width = screen != nullptr ? screen->geometry().width() : 1024;
  // Screens wider than 650 pixels keep a fifth free: 1920 gives 1536, while a 640-wide screen
  // keeps all 640. 1024 is used when Qt reports no primary screen.
  const int max_width = screen_width > 650 ? screen_width - screen_width / 5 : screen_width;
  setMaximumWidth(max_width);

  setWindowTitle(Q(r.caption));
  message_->setText(Q(r.message));
  message_->setVisible(!r.message.empty());
  question_->setText(Q(r.question));
  question_->setVisible(!r.question.empty());

  const QFontMetrics fm(font());
  // The caption plus five W's keeps the title readable; the question gets 20 pixels of slack.
  int width = std::max(fm.horizontalAdvance(Q(r.question)) + 20,
                       fm.horizontalAdvance(Q(r.caption) + "WWWWW"));
  // A text that fits the screen's limit stays on its lines; only a longer one
  // wraps, at that limit. (Left alone, a wrapping label picks a narrow column
  // for short texts.)
  const QMargins margins = layout()->contentsMargins();
  const int room = max_width - margins.left() - margins.right();
  for (QLabel* label : {message_, question_}) {
    int natural = 0;
    for (const QString& line : label->text().split('\n'))
      natural = std::max(natural, label->fontMetrics().horizontalAdvance(line));
    // The widest line plus one pixel, capped at room: a 300-pixel line with a 1536 limit and
    // 11-pixel margins gets a minimum of 301.
    label->setMinimumWidth(std::min(natural + 1, room));
    // isVisibleTo, since the dialog is not shown yet and isVisible would be false for every label.
    if (label->isVisibleTo(this))
      width = std::max(width, label->minimumWidth() + margins.left() + margins.right());
  }
  if (!r.picture.empty()) {
    QString text;
    for (const auto& line : r.picture) text += Q(line) + "\n";
    // Drops the newline added after the last line.
    text.chop(1);
    picture_->setText(text);
    // Undoes the 1x1 fixed size left by an earlier request without a picture.
    picture_->setMinimumSize(0, 0);
    picture_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    picture_->show();
    // Only the picture's first line is measured for the width.
    width = std::max(
        width, QFontMetrics(picture_->font()).horizontalAdvance(text.section('\n', 0, 0)) + 20);
  } else {
    // Fixed at 1x1 so the empty label takes next to no room in the column.
    picture_->setFixedSize(1, 1);
  }
  setMinimumWidth(std::min(width, max_width));

  if (r.yes_no) {
    yes_->setText(Q(r.yes));
    no_->setText(Q(r.no));
    no_->show();
    yes_->setDefault(false);
    // No is the default and has the focus; Enter on it closes with -1 in keyPressEvent.
    no_->setDefault(true);
    no_->setFocus();
  } else {
    yes_->setText(Q(r.ok));
    no_->hide();
    yes_->setDefault(true);
    yes_->setFocus();
  }
  adjustSize();
  if (r.under_progress && progress_ != nullptr && progress_->isVisible()) {
    const QRect pg = progress_->frameGeometry();
    // Centred on the computed width, not the adjusted size, 4 pixels below the progress window's
    // frame.
    move(pg.center().x() - width / 2, pg.bottom() + 4);
  }
}

int MessageWindow::Run(const MessageWindowRequest& r) {
  Prepare(r);
  // The main window is raised first, then the progress window above it; Prepare already placed the
  // message under it.
  if (r.under_progress && progress_ != nullptr) {
    if (parentWidget() != nullptr) parentWidget()->raise();
    progress_->raise();
  }
  // exec blocks until Finish or a reject; result_ then holds Finish's value, or the -1 set by
  // Prepare.
  exec();
  return result_;
}

void MessageWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Finish(-1);
    return;
  }
  // A notice without a question ("... press any key ...") goes with any
  // key; Shift, Ctrl and Alt alone are no keys of their own.
  const bool modifier_only = e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control ||
                             e->key() == Qt::Key_Alt || e->key() == Qt::Key_Meta ||
                             e->key() == Qt::Key_AltGr;
  if (!yes_no_ && !modifier_only) {
    Finish(-1);
    return;
  }
  // Reached only for questions, or for a lone modifier key; Enter closes with 1 only when neither
  // the list nor No has the focus.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (list_->hasFocus() || !yes_no_) {
      Finish(-1);
    } else if (no_->hasFocus()) {
      Finish(-1);  // Enter on No counts as Cancel
    } else {
      Finish(1);
    }
    return;
  }
  // Other keys, such as Tab and the arrows, get QDialog's handling.
  QDialog::keyPressEvent(e);
}

}  // namespace ks::ui
