/*
 * Paints and drives a hex grid over a HexGridModel, reading cell contents through GridCells. A
 * fixed-width font sets the metrics, and paintEvent draws a header row, then kVisibleRows rows,
 * each with an address, value cells and text cells. Key, wheel and mouse input goes to the model,
 * which moves the cursor and scrolls; after each change the view resyncs the scroll bar, repaints
 * and emits CursorChanged. Escape and F1..F12 are mapped through ActionForKey and emitted as
 * ActionRequested. The scroll bar mirrors the model's top row, and syncing_ keeps the view's own
 * updates from coming back as scrolls.
 */
#include "buffer/ui/hex_grid_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "texts/code_pages.hpp"

namespace ks::ui {

HexGridView::HexGridView(HexGridModel& model, GridCells& cells, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), cells_(cells) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  // A user scroll moves the model's top row. Changes made inside SyncScrollBar are skipped.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    model_.ScrollTo(v);
    viewport()->update();
  });
  // Measure has to run first, because Refresh and the geometry helpers use the metrics it sets.
  Measure();
  Refresh();
}

// With an 8-pixel digit and a 14-pixel font height, a row is 16 pixels and the address column is
// 56 pixels. The header is one row high.
void HexGridView::Measure() {
  const QFontMetrics fm(font());
  char_w_ = fm.horizontalAdvance(QLatin1Char('0'));
  row_h_ = fm.height() + 2;
  addr_w_ = 7 * char_w_;  // six digits and a gap
  header_h_ = row_h_;
}

// Columns: address | gap | value cells (digits + 1 space each) | gap | text.
int HexGridView::HexX(int col) const {
  // With char_w_ 8 and two hex digits, column 0 starts at 56 + 8 = 64 and column 1 at 64 + 3 * 8 =
  // 88.
  return addr_w_ + char_w_ + col * (model_.HexDigits() + 1) * char_w_;
}
int HexGridView::AsciiX(int col) const {
  // The text cells start one gap after the end of the last value cell, and each is TextChars
  // characters wide.
  return HexX(model_.CellsPerRow()) + char_w_ + col * model_.TextChars() * char_w_;
}

QSize HexGridView::sizeHint() const {
  // The widest layout (8-bit: 16 x 3 + 16 characters) so that switching
  // presentation keeps the window's size.
  const int w = addr_w_ + char_w_ + 16 * 3 * char_w_ + char_w_ + 16 * char_w_ + char_w_;
  return {w + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
          header_h_ + HexGridModel::kVisibleRows * row_h_ + 2 * frameWidth()};
}

QRect HexGridView::CellRect(GridColumn column, std::int32_t element) const {
  const std::int32_t cpr = model_.CellsPerRow();
  // The row counts from the top row. With 16 cells per row, element 37 and top row 1 give row 1,
  // column 5. Elements off screen give rows outside 0..kVisibleRows-1.
  const int row = element / cpr - model_.TopRow(), col = element % cpr;
  const int y = header_h_ + row * row_h_;
  if (column == GridColumn::Hex)
    return {HexX(col) - char_w_ / 2, y, (model_.HexDigits() + 1) * char_w_, row_h_};
  return {AsciiX(col), y, model_.TextChars() * char_w_, row_h_};
}

void HexGridView::SyncScrollBar() {
  // setRange and setValue emit valueChanged, and the flag stops that from calling ScrollTo again.
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, model_.MaxTopRow());
  bar->setPageStep(HexGridModel::kVisibleRows);
  bar->setSingleStep(1);
  bar->setValue(model_.TopRow());
  syncing_ = false;
}

void HexGridView::Refresh() {
  // ReadRun fills exactly one row into row_, so the buffer must be resized whenever the number of
  // cells per row changes.
  row_.resize(static_cast<std::size_t>(model_.CellsPerRow()));
  SyncScrollBar();
  viewport()->update();
}

void HexGridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  SyncScrollBar();
}

// The text cells show bytes in the Western Windows code page, whose
// 0x80..0x9F are printable (Latin-1 has control codes there); its five
// unassigned codes show as ".".
static QString CellText(const std::string& bytes) {
  QString out;
  for (const char c : bytes) {
    const char16_t u = AnsiCharacter(static_cast<std::uint8_t>(c), 1252);
    out += QChar(u == 0xFFFD ? u'.' : u);
  }
  return out;
}

void HexGridView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  const QColor window = pal.color(QPalette::Base);
  const QColor text = pal.color(QPalette::Text);
  const QColor aqua(0, 255, 255);
  const QColor header = pal.color(QPalette::Button);
  const std::int32_t cpr = model_.CellsPerRow();
  const int hex_w = (model_.HexDigits() + 1) * char_w_;
  const int txt_w = model_.TextChars() * char_w_;
  const int grid_right = AsciiX(cpr) + char_w_;
  const int ascent = QFontMetrics(font()).ascent() + 1;

  // The whole viewport first takes the button colour, which the header and address column keep.
  p.fillRect(viewport()->rect(), header);
  p.setPen(text);
  // Column headers.
  for (int c = 0; c < cpr; ++c) {
    const QString h = QString::number(c, 16).toUpper();
    // The header number is centred over the digits: with four digits and char_w_ 8, it is shifted
    // (4 - 1) * 8 / 2 = 12 pixels.
    p.drawText(HexX(c) + (model_.HexDigits() - 1) * char_w_ / 2, ascent, h);
    p.drawText(AsciiX(c), ascent, h);
  }

  const std::int32_t rows = model_.Rows();
  const std::int32_t n = model_.Elements();
  for (int r = 0; r < HexGridModel::kVisibleRows; ++r) {
    const std::int32_t row = model_.TopRow() + r;
    const int y = header_h_ + r * row_h_;
    // The grids' own background behind cells without elements.
    p.fillRect(QRect(addr_w_ + char_w_ / 2, y, grid_right - addr_w_ - char_w_ / 2, row_h_), aqua);
    // Rows past the end keep only the background band.
    if (row >= rows) continue;
    const std::int32_t first = row * cpr;
    // The last row can be short: with 100 elements and 16 per row, row 6 starts at 96 and holds 4
    // cells.
    const std::int32_t count = std::min<std::int32_t>(cpr, n - first);
    cells_.ReadRun(first, row_.data(), count);

    const bool current_row = row == model_.CurrentRow();
    p.setPen(text);
    if (current_row) p.fillRect(QRect(0, y, addr_w_, row_h_), active_cell_color);
    p.drawText(char_w_ / 2, y + ascent, QString::fromStdString(model_.RowAddressText(row)));
    for (std::int32_t c = 0; c < count; ++c) {
      const std::int32_t a = first + c;
      const bool current = a == model_.AktualnaAdresa();
      // The cursor colour wins over the download range colour, which wins over the plain
      // background.
      const QColor back = current                                    ? active_cell_color
                          : model_.RangeOf(a) == CellRange::Download ? download_color
                                                                     : window;
      p.fillRect(QRect(HexX(c) - char_w_ / 2, y, hex_w, row_h_), back);
      p.fillRect(QRect(AsciiX(c), y, txt_w, row_h_), back);
      p.drawText(HexX(c), y + ascent, QString::fromStdString(model_.HexText(row_[c])));
      p.drawText(AsciiX(c), y + ascent, CellText(model_.AsciiText(row_[c])));
      // While editing, a box marks the character position inside the cursor cell, in whichever
      // grid has the column.
      if (current && model_.Editing()) {
        const int x = model_.Column() == GridColumn::Hex ? HexX(c) : AsciiX(c);
        p.save();
        p.setPen(QPen(cursor_color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(x + model_.CharPos() * char_w_, y + 1, char_w_, row_h_ - 2));
        p.restore();
      }
    }
  }
}

static unsigned Mods(Qt::KeyboardModifiers m) {
  unsigned r = kModNone;
  if (m & Qt::ShiftModifier) r |= kModShift;
  if (m & Qt::ControlModifier) r |= kModCtrl;
  if (m & Qt::AltModifier) r |= kModAlt;
  return r;
}

void HexGridView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const unsigned mods = Mods(event->modifiers());
  int fkey = -1;
  if (key == Qt::Key_Escape) fkey = 0;
  // Escape becomes 0 and F1..F12 become 1..12. These keys are always consumed, even when no action
  // is bound to them.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) fkey = key - Qt::Key_F1 + 1;
  if (fkey >= 0) {
    const EditorAction action = ActionForKey(fkey, mods);
    if (action != EditorAction::None) emit ActionRequested(action);
    return;
  }
  const bool ctrl = mods & kModCtrl;
  bool handled = true;
  switch (key) {
    case Qt::Key_Up: model_.Key(GridKey::Up); break;
    case Qt::Key_Down: model_.Key(GridKey::Down); break;
    case Qt::Key_Left: model_.Key(GridKey::Left); break;
    case Qt::Key_Right: model_.Key(GridKey::Right); break;
    case Qt::Key_Home: model_.Key(ctrl ? GridKey::CtrlHome : GridKey::Home); break;
    case Qt::Key_End: model_.Key(ctrl ? GridKey::CtrlEnd : GridKey::End); break;
    case Qt::Key_PageUp: model_.Key(GridKey::PageUp); break;
    case Qt::Key_PageDown: model_.Key(GridKey::PageDown); break;
    case Qt::Key_Backspace: model_.Key(GridKey::Backspace); break;
    case Qt::Key_Delete: model_.Key(GridKey::Delete); break;
    default: handled = false;
  }
  // A paste is checked only when the switch did not take the key.
  if (!handled && event->matches(QKeySequence::Paste)) {
    // A paste types its characters until one is refused.
    for (const QChar ch : QApplication::clipboard()->text())
      if (!model_.Type(ch.unicode())) break;
    handled = true;
  }
  // Ctrl and Alt combinations are not typed. The key counts as handled whenever it produced text,
  // even if the model refused every character.
  if (!handled && !ctrl && !(mods & kModAlt)) {
    const QString t = event->text();
    for (const QChar ch : t) model_.Type(ch.unicode());
    handled = !t.isEmpty();
  }
  if (!handled) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Any handled key may have moved the cursor or scrolled, so the scroll bar, the picture and the
  // listeners are all brought up to date.
  SyncScrollBar();
  viewport()->update();
  emit CursorChanged();
}

bool HexGridView::focusNextPrevChild(bool next) {
  // Tab moves between the value and the text grid.
  (void)next;
  // Tab and Backtab both switch grids. Returning true keeps the focus inside the view.
  model_.SetColumn(model_.Column() == GridColumn::Hex ? GridColumn::Ascii : GridColumn::Hex);
  viewport()->update();
  emit CursorChanged();
  return true;
}

void HexGridView::wheelEvent(QWheelEvent* event) {
  // A standard notch is 120, and one notch up gives -1. Smaller deltas divide to 0 and are
  // ignored.
  const int notches = -event->angleDelta().y() / 120;
  if (notches == 0) return;
  model_.Wheel(notches);
  SyncScrollBar();
  viewport()->update();
  emit CursorChanged();
  event->accept();
}

void HexGridView::mousePressEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  const int r = (pt.y() - header_h_) / row_h_;
  // Integer division rounds toward zero, so a point just above the grid would give row 0; the y
  // check rules it out.
  if (pt.y() < header_h_ || r >= HexGridModel::kVisibleRows) return;
  const std::int32_t cpr = model_.CellsPerRow();
  const std::int32_t row_first = (model_.TopRow() + r) * cpr;
  for (std::int32_t c = 0; c < cpr; ++c) {
    for (GridColumn col : {GridColumn::Hex, GridColumn::Ascii}) {
      const QRect cell = CellRect(col, row_first + c);
      if (!cell.contains(pt)) continue;
      const int left = col == GridColumn::Hex ? HexX(c) : AsciiX(c);
      // The character index within the cell goes to the model. The view repaints only when Click
      // reports a change, and it stops at the first cell that contains the point.
      if (model_.Click(col, row_first + c, (pt.x() - left) / char_w_)) {
        viewport()->update();
        emit CursorChanged();
      }
      return;
    }
  }
}

}  // namespace ks::ui
