#pragma once

#include <cstdint>
#include <string>

namespace ks {

class BufferState;

// Presentation of the buffer editor's grids: bytes or words per cell.
enum class TSirkaSlova : std::uint8_t { _8bitov, _16bitov };

// The element store the grid reads and writes. Addresses are element
// addresses of the presentation (byte or word numbers).
class GridCells {
 public:
  virtual ~GridCells() = default;
  virtual std::uint16_t Read(std::int32_t element) = 0;
  virtual void Write(std::int32_t element, std::uint16_t value) = 0;
  // `count` consecutive elements from `element` (painting a row). The
  // default reads them one by one.
  virtual void ReadRun(std::int32_t element, std::uint16_t* out, std::int32_t count);
};

// The current buffer as grid cells: bytes through RBUFFER / WBUFFER, words
// through RBUFFERW / WBUFFERW at twice the element address. Every write sets
// BUFFCHANGED. Runs of bytes are read through the byte slot's block function.
class BufferGridCells final : public GridCells {
 public:
  BufferGridCells(BufferState& buffer, TSirkaSlova width) : buffer_(buffer), width_(width) {}
  void SetWidth(TSirkaSlova width) { width_ = width; }
  std::uint16_t Read(std::int32_t element) override;
  void Write(std::int32_t element, std::uint16_t value) override;
  void ReadRun(std::int32_t element, std::uint16_t* out, std::int32_t count) override;

 private:
  BufferState& buffer_;
  TSirkaSlova width_;
};

// Which of the grids has the keyboard.
enum class GridColumn : std::uint8_t { Hex, Ascii };

// Keys the grids act on (the widget maps its key events onto these).
enum class GridKey : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  CtrlHome,
  CtrlEnd,
  PageUp,
  PageDown,
  Backspace,
  Delete,
};

// Where an element stands against the ranges the editor was opened with.
enum class CellRange : std::uint8_t { Outside, Device, Download };

// Geometry, cursor and editing of the hex/ASCII grid, without a widget: the
// address column, the value grid and the text grid share one current cell
// and one top row. The widget draws what this says and forwards keys, the
// wheel and clicks to it.
class HexGridModel {
 public:
  static constexpr std::int32_t kVisibleRows = 17;
  static constexpr std::int32_t kMinElements = 10;
  static constexpr std::int32_t kMaxElements = 0x1000000;

  explicit HexGridModel(GridCells& cells) : cells_(cells) {}

  // Starts over with `n` elements in `width`: current address 0, top row 0,
  // view mode, the value grid active. False (and nothing changed) when n is
  // outside 10..0x1000000.
  bool Prepare(TSirkaSlova width, std::int32_t n);
  // Element ranges to mark; -1 = none.
  void SetRanges(std::int32_t dev_start, std::int32_t dev_end, std::int32_t down_start,
                 std::int32_t down_end);

  // --- geometry
  TSirkaSlova Width() const { return width_; }
  std::int32_t Elements() const { return n_; }
  std::int32_t CellsPerRow() const { return width_ == TSirkaSlova::_8bitov ? 16 : 8; }
  std::int32_t Rows() const { return (n_ + CellsPerRow() - 1) / CellsPerRow(); }
  std::int32_t TopRow() const { return top_; }
  std::int32_t MaxTopRow() const { return Rows() > kVisibleRows ? Rows() - kVisibleRows : 0; }
  // Characters of a cell: hexadecimal 2 or 4, text 1 or 2.
  int HexDigits() const { return width_ == TSirkaSlova::_8bitov ? 2 : 4; }
  int TextChars() const { return width_ == TSirkaSlova::_8bitov ? 1 : 2; }
  int CharsPerCell() const { return column_ == GridColumn::Hex ? HexDigits() : TextChars(); }
  CellRange RangeOf(std::int32_t element) const;

  // --- cursor
  std::int32_t AktualnaAdresa() const { return current_; }
  std::int32_t CurrentRow() const { return current_ / CellsPerRow(); }
  std::int32_t CurrentCol() const { return current_ % CellsPerRow(); }
  int CharPos() const { return char_pos_; }
  bool Editing() const { return editing_; }
  GridColumn Column() const { return column_; }

  // --- input
  // A navigation key in the active grid; true when the cursor or the top row
  // moved.
  bool Key(GridKey key);
  // A typed character in the active grid. In edit mode a hexadecimal digit
  // (value grid) or a character code 32..255 (text grid) is written and the
  // cursor advances; anything else, and any character in view mode, changes
  // nothing and returns false.
  bool Type(char32_t ch);
  // F10.
  void ToggleEdit();
  // Gives the keyboard to one grid (a click or Tab); CharPos back to 0.
  void SetColumn(GridColumn column);
  // A click on a cell of either grid; false when the cell holds no element.
  bool Click(GridColumn column, std::int32_t element, int char_pos = 0);
  // Mouse wheel, positive notches downwards: three rows a notch; when the
  // top row cannot move any further the current row moves by one instead.
  void Wheel(int notches);
  // Sets the top row (the scroll bar), clamped.
  void ScrollTo(std::int32_t top);
  // Makes element `a` current and shows it: the top row becomes its row, or
  // the last page's top row when it lies in the last 17 rows. False (nothing
  // changed) when a is outside 0..n - 1.
  bool GoToAddress(std::int32_t a);

  // F11: 8-bit <-> 16-bit. The element count and the current address halve
  // or double, the top row stays (clamped). False when the other presentation
  // would hold fewer than 10 elements.
  bool SwitchPresentation();

  // The page F6 proposes: from the top row, 17 rows.
  std::int32_t PrintStart() const { return top_ * CellsPerRow(); }
  std::int32_t PrintEnd() const { return PrintStart() + kVisibleRows * CellsPerRow() - 1; }

  // --- cell texts
  std::string HexText(std::uint16_t value) const;
  std::string AsciiText(std::uint16_t value) const;
  std::string RowAddressText(std::int32_t row) const;

 private:
  void MoveTo(std::int32_t a);
  void ShowCurrent();
  void Advance();
  void Back();
  bool TypeHex(char32_t ch);
  bool TypeText(char32_t ch);

  GridCells& cells_;
  TSirkaSlova width_ = TSirkaSlova::_8bitov;
  std::int32_t n_ = 0;
  std::int32_t current_ = 0;
  std::int32_t top_ = 0;
  int char_pos_ = 0;
  bool editing_ = false;
  GridColumn column_ = GridColumn::Hex;
  std::int32_t dev_start_ = -1, dev_end_ = -1, down_start_ = -1, down_end_ = -1;
};

// The number part of the info line for n elements: n div 1024, ".", n mod
// 1024 ("1.512" for 1536).
std::string BufferSizeNumber(std::int32_t n);

}  // namespace ks
