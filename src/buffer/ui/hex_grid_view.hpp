#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <vector>

#include "buffer/buffer_editor_keys.hpp"
#include "buffer/hex_grid_model.hpp"

namespace ks::ui {

// The drawn hex/ASCII grid ("THexAsciiGrid"): an address column, the value
// cells and the text cells of the rows in view, read row by row from the
// grid's cells when painted (nothing is cached per byte). Keys, the wheel
// and clicks go to the model; function keys come out as actions.
class HexGridView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  HexGridView(HexGridModel& model, GridCells& cells, QWidget* parent = nullptr);

  // Colours of the download range, the current cell and the edit cursor.
  QColor download_color{255, 240, 120};
  QColor active_cell_color{0xC8, 0xC8, 0xC8};
  QColor cursor_color{Qt::black};

  // The model changed outside the view (go-to, presentation switch, buffer
  // operations): scroll bar and picture follow.
  void Refresh();
  QSize sizeHint() const override;
  // Geometry of the drawing, for clicks and tests.
  int RowHeight() const { return row_h_; }
  QRect CellRect(GridColumn column, std::int32_t element) const;

 signals:
  // A function key (F1..F12, Escape) mapped to its action.
  void ActionRequested(ks::EditorAction action);
  // The current cell, the mode or the buffer contents changed.
  void CursorChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void Measure();
  void SyncScrollBar();
  int HexX(int col) const;
  int AsciiX(int col) const;

  HexGridModel& model_;
  GridCells& cells_;
  std::vector<std::uint16_t> row_;
  int char_w_ = 8, row_h_ = 16, addr_w_ = 0, header_h_ = 0;
  bool syncing_ = false;
};

}  // namespace ks::ui
