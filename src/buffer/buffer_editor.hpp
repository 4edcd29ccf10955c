#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer_editor_keys.hpp"
#include "buffer/hex_grid_model.hpp"
#include "buffer/symbol_table.hpp"
#include "texts/text_service.hpp"

namespace ks {

class BufferState;

// What the buffer editor window asks of the program while it is open.
class BufferEditorHost {
 public:
  virtual ~BufferEditorHost() = default;
  virtual BufferState& Buffer() = 0;
  // Runs an enabled function-key action other than Close, GoTo, ToggleEdit
  // and SwitchPresentation (which the window does itself). `grid` gives the
  // page for Print and takes the cursor of a search; `show` makes the
  // window show the grid as it is now (cursor and scroll), for a search
  // that asks about a match with the match in view.
  virtual void RunAction(EditorAction action, HexGridModel& grid,
                         const std::function<void()>& show) = 0;
  // The reset of the active logical simulator, and its download.
  virtual bool ResetOn() = 0;
  virtual void ToggleReset() = 0;
  virtual void Download() = 0;
  // Message pumping; off while the window is shown.
  virtual void EnablePump(bool on) = 0;
  // The window closed (the print file goes).
  virtual void Closed() = 0;
};

// What the editor is opened with.
struct BufferEditorOpening {
  TSirkaSlova width = TSirkaSlova::_8bitov;  // CURRVIEW
  std::int32_t n = 0;                        // BSIZE
  std::string title;
  std::int32_t dev_start = -1, dev_end = -1, down_start = -1, down_end = -1;
  // The symbols of the executable the buffer was loaded from (byte
  // addresses); none for other files.
  std::shared_ptr<const SymbolTable> symbols;
};

// The editor window's texts and decisions, over the grid model.
class BufferEditorModel {
 public:
  BufferEditorModel(GridCells& cells, const TextService& texts) : grid(cells), texts_(texts) {}

  // False when the element count is outside 10..0x1000000 (the window does
  // not open).
  bool Open(const BufferEditorOpening& opening);

  HexGridModel grid;
  std::string Caption() const { return " " + title_; }
  // "Buffer size: 1.512 kBytes".
  std::string InfoLine() const;
  // "Mode: view" / "Mode: edit".
  std::string ModeLine() const;
  // The grid shows the buffer in the organisation it was opened with.
  bool SameAsCurrView() const { return grid.Width() == currview_; }
  bool Enabled(EditorAction action) const { return ActionEnabled(action, SameAsCurrView()); }

  // Symbols: whether the buffer has any, their names (for completion), the
  // one at the cursor as "main+0x1A" (empty when none covers it).
  bool HasSymbols() const { return symbols_ != nullptr && !symbols_->empty(); }
  std::vector<std::string> SymbolNames() const;
  std::string SymbolAtCursor() const;
  // Moves the cursor to a symbol's address or to a hexadecimal address
  // ("1A00", "0x1A00", "1A00h"); a name is looked up first. False, with the
  // cursor unmoved, when `target` is neither or lies outside the buffer.
  bool GoTo(std::string_view target);

 private:
  const TextService& texts_;
  std::string title_;
  TSirkaSlova currview_ = TSirkaSlova::_8bitov;
  std::shared_ptr<const SymbolTable> symbols_;
};

// The opening the main window's "View/Edit Buffer" command passes: the
// buffer in its organisation, the title with the file name when there is
// one, the device range BufStart..BufStart + EPROM size - 1 and the download
// range BufStart + DevStart..BufStart + DevEnd (element addresses; -1 when no
// logical simulator is active).
BufferEditorOpening EditorOpeningFor(const BufferState& buffer, const TextService& texts,
                                     const std::string& file_name, bool active,
                                     std::int32_t buf_start, std::int32_t eprom_size,
                                     std::int32_t dev_start, std::int32_t dev_end,
                                     std::shared_ptr<const SymbolTable> symbols = nullptr);

}  // namespace ks
