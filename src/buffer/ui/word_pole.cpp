/*
 * Drives a two-line pattern field, hex above text, and sends its keystrokes to a WordPoleModel
 * instead of letting the line edits change their text. The event filter passes key presses on
 * either edit to HandleKey, which turns printable keys, Backspace, Delete and paste into model
 * calls. Apply then refills both edits from the model and places the caret the model returned. A
 * refused key is swallowed and leaves both lines as they were.
 */
#include "buffer/ui/word_pole.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVBoxLayout>

namespace ks::ui {
namespace {

// Text characters are single bytes.
QString ToEdit(const std::string& bytes) {
  // Latin-1 maps each byte to exactly one character, so characters and text bytes keep the same
  // positions.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string FromEdit(const QString& s) {
  // Each character becomes one byte before it reaches the model.
  return s.toLatin1().toStdString();
}

}  // namespace

WordPole::WordPole(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);
  hex_ = new QLineEdit(this);
  hex_->setObjectName("WordPoleHex");
  text_ = new QLineEdit(this);
  text_->setObjectName("WordPoleText");
  for (QLineEdit* e : {hex_, text_}) {
    // Every change goes through the model: no context menu, no drops.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setAcceptDrops(false);
    e->setDragEnabled(false);
    e->installEventFilter(this);
    col->addWidget(e);
  }
  // Focus given to the frame is passed on to the hex edit.
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(hex_);
  ZobrazObidva();
}

void WordPole::SetType(TTypPola type) {
  model_.SetType(type);
  ZobrazObidva();
}

void WordPole::SetData(const TWordPoleData& data) {
  model_.data = data;
  ZobrazObidva();
}

void WordPole::Clear() {
  model_.Clear();
  ZobrazObidva();
}

void WordPole::ZobrazObidva() {
  const int hc = hex_->cursorPosition();
  const int tc = text_->cursorPosition();
  // The maximum lengths follow the model but are kept at least 1.
  hex_->setMaxLength(std::max(1, model_.MaxHexLength()));
  text_->setMaxLength(std::max(1, model_.MaxTextLength()));
  // Signals are blocked while both texts are replaced, so these redraws emit no textChanged.
  const QSignalBlocker b1(hex_), b2(text_);
  hex_->setText(QString::fromLatin1(model_.DajAkoHex().c_str()));
  text_->setText(ToEdit(model_.DajAkoText()));
  // setText moves the caret, so the positions saved before it are put back.
  hex_->setCursorPosition(hc);
  text_->setCursorPosition(tc);
}

void WordPole::Apply(QLineEdit* edit, int caret) {
  ZobrazObidva();
  // After the redraw, the edited line gets the caret the model returned instead of the restored
  // one.
  edit->setCursorPosition(caret);
  emit Changed();
}

void WordPole::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // Focus that reaches the frame, for example through Tab, is forwarded to the hex edit with the
  // same reason.
  hex_->setFocus(event->reason());
}

bool WordPole::HandleKey(QLineEdit* edit, PoleEdit which, QKeyEvent* key) {
  QLineEdit* other = edit == hex_ ? text_ : hex_;
  const int caret = edit->cursorPosition();
  switch (key->key()) {
    // Backspace and Delete take the caret the model returns, which is the old caret when nothing
    // was removed, and both edits are redrawn either way.
    case Qt::Key_Backspace: Apply(edit, model_.Backspace(which, caret)); return true;
    case Qt::Key_Delete: Apply(edit, model_.Delete(which, caret)); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      other->setCursorPosition(WordPoleModel::OtherCaret(which, caret));
      other->setFocus(Qt::OtherFocusReason);
      return true;
    default: break;
  }
  // The clipboard text goes to the model as a whole, and a result of -1 means the paste was
  // refused and nothing changes.
  if (key->matches(QKeySequence::Paste)) {
    const int at = model_.Paste(which, caret, FromEdit(QApplication::clipboard()->text()));
    if (at >= 0) Apply(edit, at);
    return true;
  }
  // Cut, Undo and Redo are swallowed so the edits' own history can't change the text behind the
  // model's back.
  if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
      key->matches(QKeySequence::Redo))
    return true;
  const QString t = key->text();
  // Only a single printable character without Ctrl or Alt is typed, so shortcuts such as Ctrl+C
  // fall through to the edit.
  if (t.size() == 1 && t[0].isPrint() &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QByteArray ch = t.toLatin1();
    // A character that toLatin1 turns into nothing is typed as '?'.
    const int at = model_.Type(which, caret, ch.isEmpty() ? '?' : ch[0]);
    if (at >= 0) Apply(edit, at);
    return true;  // refused keys change nothing
  }
  // Left, Right, Home, Tab, Enter and the other unhandled keys go on to the edit and the dialog.
  return false;
}

bool WordPole::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hex_ || watched == text_) {
    auto* edit = static_cast<QLineEdit*>(watched);
    const PoleEdit which = edit == hex_ ? PoleEdit::Hex : PoleEdit::Text;
    if (event->type() == QEvent::KeyPress)
      return HandleKey(edit, which, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusOut) {
      // The other edit's caret follows this one's.
      QLineEdit* other = edit == hex_ ? text_ : hex_;
      other->setCursorPosition(WordPoleModel::OtherCaret(which, edit->cursorPosition()));
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace ks::ui
