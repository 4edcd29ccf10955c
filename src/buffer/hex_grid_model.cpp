/*
 * Runs a hex-and-text editing grid over the buffer: the cursor element, the top visible row, the
 * character inside the cell, edit mode, and the marked device and download ranges. BufferGridCells
 * maps an element to one byte, or to the word at byte 2e, and flags the buffer as changed on each
 * write. HexGridModel turns keys, typed characters, clicks and wheel notches into cursor moves or
 * cell writes through cells_. It keeps the cursor in 0..n_-1 and, through ShowCurrent, inside the
 * visible rows. Prepare sets the element count and must succeed first; SwitchPresentation rebuilds
 * the grid at the other width and carries the cursor and the ranges across.
 */
#include "buffer/hex_grid_model.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "buffer/buffer_state.hpp"

namespace ks {

void GridCells::ReadRun(std::int32_t element, std::uint16_t* out, std::int32_t count) {
  // Reads one element at a time; BufferGridCells has its own ReadRun that reads whole blocks.
  for (std::int32_t i = 0; i < count; ++i) out[i] = Read(element + i);
}

std::uint16_t BufferGridCells::Read(std::int32_t element) {
  if (width_ == TSirkaSlova::_8bitov) return buffer_.RBUFFER(element);
  return buffer_.RBUFFERW(2 * element);
}

void BufferGridCells::Write(std::int32_t element, std::uint16_t value) {
  if (width_ == TSirkaSlova::_8bitov)
    buffer_.WBUFFER(element, static_cast<std::uint8_t>(value));
  else
    buffer_.WBUFFERW(2 * element, value);
  // The flag is set on every write, even one that stores the value already there.
  buffer_.BUFFCHANGED = true;
}

void BufferGridCells::ReadRun(std::int32_t element, std::uint16_t* out, std::int32_t count) {
  // One row at most is asked for at a time; read its bytes as one block.
  std::uint8_t bytes[64];
  const std::int32_t per = width_ == TSirkaSlova::_8bitov ? 1 : 2;
  while (count > 0) {
    const std::int32_t take = std::min<std::int32_t>(count, 64 / per);
    // Each block is at most 64 bytes: 64 byte elements or 32 words. A run of 40 words is read as
    // 32 and then 8. In each word the byte at the lower address is the low half.
    buffer_.RBUFFERBLOCK(element * per, bytes, take * per);
    for (std::int32_t i = 0; i < take; ++i)
      out[i] =
          per == 1 ? bytes[i] : static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    element += take;
    out += take;
    count -= take;
  }
}

bool HexGridModel::Prepare(TSirkaSlova width, std::int32_t n) {
  // A count outside the limits is refused and nothing changes. The marked ranges are kept; the
  // cursor, scroll, edit mode and column are reset.
  if (n < kMinElements || n > kMaxElements) return false;
  width_ = width;
  n_ = n;
  current_ = 0;
  top_ = 0;
  char_pos_ = 0;
  editing_ = false;
  column_ = GridColumn::Hex;
  return true;
}

void HexGridModel::SetRanges(std::int32_t dev_start, std::int32_t dev_end, std::int32_t down_start,
                             std::int32_t down_end) {
  dev_start_ = dev_start;
  dev_end_ = dev_end;
  down_start_ = down_start;
  down_end_ = down_end;
}

CellRange HexGridModel::RangeOf(std::int32_t a) const {
  // Where the two ranges overlap, Download wins. A range with a negative bound counts as unset.
  if (down_start_ >= 0 && down_end_ >= 0 && a >= down_start_ && a <= down_end_)
    return CellRange::Download;
  if (dev_start_ >= 0 && dev_end_ >= 0 && a >= dev_start_ && a <= dev_end_)
    return CellRange::Device;
  return CellRange::Outside;
}

void HexGridModel::MoveTo(std::int32_t a) {
  current_ = std::clamp<std::int32_t>(a, 0, n_ - 1);
  ShowCurrent();
}

void HexGridModel::ShowCurrent() {
  const std::int32_t row = CurrentRow();
  if (row < top_) top_ = row;
  // Scrolls only as far as needed: a cursor one row below the last visible row moves top_ down by
  // a single row.
  if (row >= top_ + kVisibleRows) top_ = row - kVisibleRows + 1;
  top_ = std::clamp<std::int32_t>(top_, 0, MaxTopRow());
}

void HexGridModel::Advance() {
  // Past a cell's last character the cursor goes to the first character of the next element. On
  // the last element it stays on its last character.
  if (char_pos_ < CharsPerCell() - 1) {
    ++char_pos_;
  } else if (current_ < n_ - 1) {
    char_pos_ = 0;
    MoveTo(current_ + 1);
  }
}

void HexGridModel::Back() {
  if (char_pos_ > 0) {
    --char_pos_;
  } else if (current_ > 0) {
    char_pos_ = CharsPerCell() - 1;
    MoveTo(current_ - 1);
  }
}

bool HexGridModel::Key(GridKey key) {
  // Key returns true only when the cursor, the scroll row or the character position changed.
  const std::int32_t before = current_, top_before = top_;
  const int pos_before = char_pos_;
  const std::int32_t cpr = CellsPerRow();
  const std::int32_t row = CurrentRow(), col = CurrentCol();
  switch (key) {
    case GridKey::Up:
      if (row > 0) MoveTo(current_ - cpr);
      break;
    case GridKey::Down:
      // Into the last row, which may be short: its last element at most.
      if (row < Rows() - 1) MoveTo(current_ + cpr);
      break;
    case GridKey::Left:
    case GridKey::Backspace:
      // Outside edit mode Backspace does nothing. In edit mode it steps back like Left and erases
      // nothing.
      if (editing_)
        Back();
      else if (key == GridKey::Left && current_ > 0)
        MoveTo(current_ - 1);
      break;
    case GridKey::Right:
      if (editing_)
        Advance();
      else if (current_ < n_ - 1)
        MoveTo(current_ + 1);
      break;
    case GridKey::Home:
      char_pos_ = 0;
      MoveTo(row * cpr);
      break;
    case GridKey::End:
      char_pos_ = CharsPerCell() - 1;
      // In a short last row, MoveTo clamps this target to element n_ - 1.
      MoveTo(row * cpr + cpr - 1);
      break;
    case GridKey::CtrlHome:
      char_pos_ = 0;
      MoveTo(0);
      break;
    case GridKey::CtrlEnd:
      char_pos_ = CharsPerCell() - 1;
      MoveTo(n_ - 1);
      break;
    case GridKey::PageDown: {
      // The scroll row and the cursor row both move one page. The column is kept, unless MoveTo
      // clamps it in a short last row.
      const std::int32_t r = std::min(row + kVisibleRows, Rows() - 1);
      top_ = std::min(top_ + kVisibleRows, MaxTopRow());
      MoveTo(r * cpr + col);
      break;
    }
    case GridKey::PageUp: {
      const std::int32_t r = std::max(row - kVisibleRows, 0);
      top_ = std::max(top_ - kVisibleRows, 0);
      MoveTo(r * cpr + col);
      break;
    }
    case GridKey::Delete:
      // The buffer has a fixed size: nothing to take out.
      break;
  }
  return current_ != before || top_ != top_before || char_pos_ != pos_before;
}

static int HexDigitValue(char32_t ch) {
  if (ch >= U'0' && ch <= U'9') return static_cast<int>(ch - U'0');
  if (ch >= U'A' && ch <= U'F') return static_cast<int>(ch - U'A') + 10;
  if (ch >= U'a' && ch <= U'f') return static_cast<int>(ch - U'a') + 10;
  return -1;
}

bool HexGridModel::TypeHex(char32_t ch) {
  const int d = HexDigitValue(ch);
  if (d < 0) return false;
  // Character 0 is the most significant digit. With four digits, position 1 gives shift 8, so
  // typing 'F' over 0x1234 gives 0x1F34.
  const int shift = (HexDigits() - 1 - char_pos_) * 4;
  std::uint32_t v = cells_.Read(current_);
  v = (v & ~(0xFu << shift)) | static_cast<std::uint32_t>(d) << shift;
  cells_.Write(current_, static_cast<std::uint16_t>(v));
  Advance();
  return true;
}

bool HexGridModel::TypeText(char32_t ch) {
  // Only code points 32..255 are taken, each stored as one byte. In a word, position 0 writes the
  // high byte, which AsciiText shows first.
  if (ch < 32 || ch > 255) return false;
  std::uint16_t v = static_cast<std::uint16_t>(ch);
  if (width_ == TSirkaSlova::_16bitov) {
    const std::uint16_t old = cells_.Read(current_);
    v = char_pos_ == 0 ? static_cast<std::uint16_t>(ch << 8 | (old & 0xFF))
                       : static_cast<std::uint16_t>((old & 0xFF00) | ch);
  }
  cells_.Write(current_, v);
  Advance();
  return true;
}

bool HexGridModel::Type(char32_t ch) {
  if (!editing_) return false;
  return column_ == GridColumn::Hex ? TypeHex(ch) : TypeText(ch);
}

void HexGridModel::ToggleEdit() {
  editing_ = !editing_;
  // The character position is clamped so that it stays inside the cell.
  char_pos_ = std::min(char_pos_, CharsPerCell() - 1);
}

void HexGridModel::SetColumn(GridColumn column) {
  column_ = column;
  char_pos_ = 0;
}

bool HexGridModel::Click(GridColumn column, std::int32_t element, int char_pos) {
  if (element < 0 || element >= n_) return false;
  column_ = column;
  char_pos_ = std::clamp(char_pos, 0, CharsPerCell() - 1);
  MoveTo(element);
  return true;
}

void HexGridModel::Wheel(int notches) {
  if (notches == 0) return;
  // Each notch scrolls three rows. When the scroll is already at its limit the cursor moves one
  // row instead, so wheeling up with top_ at 0 acts as Up.
  const std::int32_t want = top_ + 3 * notches;
  const std::int32_t top = std::clamp<std::int32_t>(want, 0, MaxTopRow());
  if (top != top_) {
    top_ = top;
    return;
  }
  Key(notches > 0 ? GridKey::Down : GridKey::Up);
}

void HexGridModel::ScrollTo(std::int32_t top) {
  top_ = std::clamp<std::int32_t>(top, 0, MaxTopRow());
}

bool HexGridModel::GoToAddress(std::int32_t a) {
  if (a < 0 || a >= n_) return false;
  current_ = a;
  const std::int32_t row = CurrentRow();
  // The target row goes to the top unless that would scroll past the end. With all rows visible
  // top_ is left as it was, and ShowCurrent is not called.
  if (Rows() > kVisibleRows) top_ = std::min(row, Rows() - kVisibleRows);
  return true;
}

bool HexGridModel::SwitchPresentation() {
  const bool to16 = width_ == TSirkaSlova::_8bitov;
  // Going to 16 bits halves the count and drops an odd last byte, so 1001 bytes give 500 words.
  // Going back doubles it. Either result must be within the limits.
  const std::int64_t n = to16 ? n_ / 2 : static_cast<std::int64_t>(n_) * 2;
  if (n < kMinElements || n > kMaxElements) return false;
  const std::int32_t top = top_;
  const std::int32_t a = to16 ? current_ / 2 : current_ * 2;
  const bool editing = editing_;
  const GridColumn column = column_;
  // Prepare clears edit mode and the column, so both are restored after it.
  Prepare(to16 ? TSirkaSlova::_16bitov : TSirkaSlova::_8bitov, static_cast<std::int32_t>(n));
  // The marked ranges cover the same bytes: a word holds bytes 2a and 2a + 1.
  for (auto [start, end] :
       {std::pair{&dev_start_, &dev_end_}, std::pair{&down_start_, &down_end_}}) {
    if (*start < 0 || *end < 0) continue;
    *start = to16 ? *start / 2 : *start * 2;
    *end = to16 ? *end / 2 : *end * 2 + 1;
  }
  editing_ = editing;
  column_ = column;
  current_ = std::min(a, n_ - 1);
  top_ = std::clamp<std::int32_t>(top, 0, MaxTopRow());
  ShowCurrent();
  return true;
}

std::string HexGridModel::HexText(std::uint16_t value) const {
  char s[8];
  std::snprintf(s, sizeof s, width_ == TSirkaSlova::_8bitov ? "%02X" : "%04X",
                static_cast<unsigned>(value));
  return s;
}

static char Shown(unsigned byte) {
  // Bytes below 32 and byte 255 show as '.'.
  return byte < 32 || byte == 255 ? '.' : static_cast<char>(byte);
}

std::string HexGridModel::AsciiText(std::uint16_t value) const {
  if (width_ == TSirkaSlova::_8bitov) return std::string(1, Shown(value & 0xFFu));
  return {Shown(value >> 8), Shown(value & 0xFFu)};
}

std::string HexGridModel::RowAddressText(std::int32_t row) const {
  char s[16];
  // The label is the row's first element index, with at least two hex digits.
  std::snprintf(s, sizeof s, "%02X", static_cast<unsigned>(row * CellsPerRow()));
  return s;
}

std::string BufferSizeNumber(std::int32_t n) {
  // Whole KiB and the remaining bytes, both in decimal: 2050 gives "2.2".
  return std::to_string(n / 1024) + "." + std::to_string(n % 1024);
}

}  // namespace ks
