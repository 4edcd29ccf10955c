/*
 * Holds the buffer editor window's decisions over its HexGridModel. Open prepares the grid and
 * keeps the title, the opening organisation and the symbol table, which the later calls read.
 * Symbol lookups convert between grid elements and byte addresses by the element width: two bytes
 * per element in 16-bit view, one otherwise. EditorOpeningFor builds the opening from the buffer
 * state and device ranges before Open is called.
 */
#include "buffer/buffer_editor.hpp"

#include <cstdio>
#include <optional>
#include <utility>

#include "buffer/buffer_state.hpp"

namespace ks {

bool BufferEditorModel::Open(const BufferEditorOpening& opening) {
  // A failed Prepare returns before the ranges, title, organisation and symbols are touched, so
  // they keep their earlier values.
  if (!grid.Prepare(opening.width, opening.n)) return false;
  grid.SetRanges(opening.dev_start, opening.dev_end, opening.down_start, opening.down_end);
  title_ = opening.title;
  currview_ = opening.width;
  symbols_ = opening.symbols;
  return true;
}

namespace {

// Bytes per grid element: symbols are at byte addresses.
std::int64_t ElementBytes(const HexGridModel& grid) {
  return grid.Width() == TSirkaSlova::_16bitov ? 2 : 1;
}

// A hexadecimal address as the user may type it; nullopt when it is none.
std::optional<std::int64_t> ParseHexAddress(std::string_view s) {
  // The 0x prefix is taken only with something after it, and the h suffix only when no prefix was
  // taken. So "0x" alone fails on its x, and "h" alone is left empty and refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else if (!s.empty() && (s.back() == 'h' || s.back() == 'H'))
    s.remove_suffix(1);
  // At most eight digits keep the value below 2^32, well inside int64, so the accumulation below
  // cannot overflow.
  if (s.empty() || s.size() > 8) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> BufferEditorModel::SymbolNames() const {
  std::vector<std::string> names;
  if (!HasSymbols()) return names;
  names.reserve(symbols_->size());
  for (const auto& s : symbols_->symbols()) names.push_back(s.name);
  return names;
}

std::string BufferEditorModel::SymbolAtCursor() const {
  if (!HasSymbols()) return {};
  // The cursor element times the element width gives the byte address the symbols use. Element
  // 0x10 in 16-bit view is byte 0x20; with a symbol at 0x1A covering it, the result is its name
  // followed by +0x6.
  const std::uint64_t address = static_cast<std::uint64_t>(grid.AktualnaAdresa()) *
                                static_cast<std::uint64_t>(ElementBytes(grid));
  const ElfSymbol* s = symbols_->At(address);
  if (s == nullptr) return {};
  const std::uint64_t offset = address - s->address;
  if (offset == 0) return s->name;
  char text[24];
  std::snprintf(text, sizeof text, "+0x%llX", static_cast<unsigned long long>(offset));
  return s->name + text;
}

bool BufferEditorModel::GoTo(std::string_view target) {
  target = Trimmed(target);
  if (target.empty()) return false;
  std::int64_t element = -1;
  if (HasSymbols()) {
    // A name is tried first, so a symbol whose name also reads as hexadecimal wins over the
    // number. Its byte address is divided down to an element.
    if (const auto at = symbols_->Find(target))
      element = static_cast<std::int64_t>(*at) / ElementBytes(grid);
  }
  if (element < 0) {
    const auto address = ParseHexAddress(target);
    if (!address) return false;
    // A typed number is used as an element address as it stands, without the byte division applied
    // to symbols.
    element = *address;
  }
  // Parsing never yields a negative value, so only the upper bound needs checking here.
  if (element >= grid.Elements()) return false;
  return grid.GoToAddress(static_cast<std::int32_t>(element));
}

std::string BufferEditorModel::InfoLine() const {
  const bool bytes = grid.Width() == TSirkaSlova::_8bitov;
  return texts_.Translate("Buffer size:") + " " + BufferSizeNumber(grid.Elements()) + " " +
         texts_.Translate(bytes ? "kBytes" : "kWords");
}

std::string BufferEditorModel::ModeLine() const {
  return texts_.Translate("Mode:") + " " + texts_.Translate(grid.Editing() ? "edit" : "view");
}

BufferEditorOpening EditorOpeningFor(const BufferState& buffer, const TextService& texts,
                                     const std::string& file_name, bool active,
                                     std::int32_t buf_start, std::int32_t eprom_size,
                                     std::int32_t dev_start, std::int32_t dev_end,
                                     std::shared_ptr<const SymbolTable> symbols) {
  BufferEditorOpening o;
  o.symbols = std::move(symbols);
  o.width = buffer.CURRVIEW == kViewX16 ? TSirkaSlova::_16bitov : TSirkaSlova::_8bitov;
  o.n = buffer.BSIZE;
  o.title = texts.Translate("View/Edit Buffer");
  if (!file_name.empty()) o.title += " - " + file_name;
  if (active) {
    o.dev_start = buf_start;
    // Example: buf_start 0x100, EPROM size 0x800, dev_start 0x10 and dev_end 0x1F give the device
    // range 0x100..0x8FF and the download range 0x110..0x11F. When not active, all four stay -1.
    o.dev_end = buf_start + eprom_size - 1;
    o.down_start = buf_start + dev_start;
    o.down_end = buf_start + dev_end;
  }
  return o;
}

}  // namespace ks
