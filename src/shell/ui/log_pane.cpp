/*
 * Read-only text pane that renders log runs. Append adds text at the end and Reload replaces
 * everything from a list of runs; both go through Insert, which splits the text at CR LF into
 * blocks and writes each piece in bold or normal weight. follow_ records whether the vertical
 * scroll bar is at its maximum; while it is, each growth of the scroll range moves the view to the
 * new end. The copy and select-all actions serve both as widget shortcuts and as the pop-up menu's
 * items, with captions taken from the program's TextService.
 */
#include "shell/ui/log_pane.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

LogPane::LogPane(QWidget* parent) : QTextEdit(parent) {
  setObjectName("LogText");
  setReadOnly(true);
  setLineWrapMode(QTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUndoRedoEnabled(false);
  // Courier New is asked for first. If the font that resolves is not fixed-pitch, the system's
  // fixed font is used at the same 9 points.
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(9);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
  }
  setFont(font);
  // Keep the selection visible when the pane loses focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);

  copy_ = new QAction(this);
  copy_->setShortcut(QKeySequence::Copy);
  // WidgetShortcut makes the shortcut fire only while the pane has focus, so it does not take
  // Ctrl+C or Ctrl+A from the rest of the window.
  copy_->setShortcutContext(Qt::WidgetShortcut);
  connect(copy_, &QAction::triggered, this, &QTextEdit::copy);
  select_all_ = new QAction(this);
  select_all_->setShortcut(QKeySequence::SelectAll);
  select_all_->setShortcutContext(Qt::WidgetShortcut);
  connect(select_all_, &QAction::triggered, this, &QTextEdit::selectAll);
  addAction(copy_);
  addAction(select_all_);
  // copyAvailable follows the selection. The item starts disabled because a new pane has nothing
  // selected.
  connect(this, &QTextEdit::copyAvailable, copy_, &QAction::setEnabled);
  copy_->setEnabled(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { follow_ = value == verticalScrollBar()->maximum(); });
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (follow_) verticalScrollBar()->setValue(max);
  });
  ApplyTexts();
}

void LogPane::ApplyTexts() {
  // The captions reflect the language at the time of the call. MainWindow::ApplyTexts calls this
  // again after a language change.
  const TextService texts = TextService::Program();
  copy_->setText(FromCore(texts.Translate("&Copy")));
  select_all_->setText(FromCore(texts.Translate("&Select all")));
}

void LogPane::UpdatePopup() {
  copy_->setEnabled(textCursor().hasSelection());
}

void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  // Refreshes the copy item's state so it matches the selection at the moment the menu opens.
  UpdatePopup();
  QMenu menu(this);
  menu.addAction(copy_);
  menu.addAction(select_all_);
  menu.exec(event->globalPos());
}

void LogPane::Insert(std::string_view text, bool bold) {
  QTextCursor cursor(document());
  // Uses its own cursor at the end of the document, so the user's cursor and selection are left
  // where they are.
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  std::size_t from = 0;
  for (;;) {
    // For example, "a\r\nb" inserts "a", starts a new block and inserts "b". "a\r\n" inserts "a"
    // and a new block, then skips the empty last piece, leaving an empty block for the next
    // append. A lone "\n" is not a split point.
    const auto at = text.find("\r\n", from);
    const std::string_view piece =
        text.substr(from, at == std::string_view::npos ? text.npos : at - from);
    if (!piece.empty()) cursor.insertText(FromCore(piece), format);
    if (at == std::string_view::npos) break;
    cursor.insertBlock();
    from = at + 2;
  }
}

void LogPane::Append(std::string_view text, bool bold, bool first) {
  // A new cursor on the document sits at its start, so this formats the first block. insertBlock
  // copies the current block's format, so the left alignment and 4-pixel indent carry on to every
  // later block.
  if (first) {
    QTextCursor cursor(document());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    block.setTextIndent(4);
    cursor.setBlockFormat(block);
  }
  Insert(text, bold);
}

void LogPane::Reload(const std::vector<LogRun>& runs) {
  // The clear removes the block format, so the first block is formatted again, the same way Append
  // does it for `first`.
  clear();
  QTextCursor cursor(document());
  QTextBlockFormat block;
  block.setAlignment(Qt::AlignLeft);
  block.setTextIndent(4);
  cursor.setBlockFormat(block);
  for (const auto& r : runs) Insert(r.text, r.bold);
  // After a reload the pane always shows the newest line, whatever the user had scrolled to
  // before.
  follow_ = true;
  moveCursor(QTextCursor::End);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace ks::ui
