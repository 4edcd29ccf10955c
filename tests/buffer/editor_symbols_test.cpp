// The buffer editor names the cursor's address with the symbols of the
// executable the buffer was loaded from, and goes to a symbol or an address.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "buffer/buffer_editor.hpp"

namespace ks {
namespace {

class FlatCells final : public GridCells {
 public:
  explicit FlatCells(std::int32_t n) : cells(static_cast<std::size_t>(n)) {}
  std::uint16_t Read(std::int32_t a) override { return cells.at(static_cast<std::size_t>(a)); }
  void Write(std::int32_t a, std::uint16_t v) override {
    cells.at(static_cast<std::size_t>(a)) = v;
  }
  std::vector<std::uint16_t> cells;
};

std::shared_ptr<const SymbolTable> Symbols() {
  return std::make_shared<const SymbolTable>(std::vector<ElfSymbol>{
      {0x100, 0x40, "main", true},
      {0x200, 0x10, "table", false},
      {0x300, 4, "add", true},  // a name that reads as a hexadecimal number
      {0x180, 0, "vectors", false},
  });
}

struct Editor {
  Editor(TSirkaSlova width, std::int32_t elements, std::shared_ptr<const SymbolTable> symbols)
      : cells(elements) {
    BufferEditorOpening o;
    o.width = width;
    o.n = elements;
    o.symbols = std::move(symbols);
    EXPECT_TRUE(model.Open(o));
  }
  std::string At(std::int32_t element) {
    EXPECT_TRUE(model.grid.GoToAddress(element));
    return model.SymbolAtCursor();
  }
  TextService texts;
  FlatCells cells;
  BufferEditorModel model{cells, texts};
};

TEST(EditorSymbols, TheCursorIsNamedBySymbolAndOffset) {
  Editor e(TSirkaSlova::_8bitov, 0x1000, Symbols());
  ASSERT_TRUE(e.model.HasSymbols());
  const struct {
    std::int32_t at;
    const char* name;
  } cases[] = {
      {0x0FF, ""},  // below every symbol
      {0x100, "main"},      {0x11A, "main+0x1A"},
      {0x13F, "main+0x3F"}, {0x181, "vectors+0x1"},  // a symbol without a size reaches to the next
      {0x20F, "table+0xF"}, {0x303, "add+0x3"},
  };
  for (const auto& c : cases) EXPECT_EQ(e.At(c.at), c.name) << std::hex << c.at;

  // In a word buffer the cursor is a word address; symbols are at bytes.
  Editor w(TSirkaSlova::_16bitov, 0x800, Symbols());
  EXPECT_EQ(w.At(0x80), "main");
  EXPECT_EQ(w.At(0x8D), "main+0x1A");
}

TEST(EditorSymbols, GoToTakesANameOrAnAddress) {
  Editor e(TSirkaSlova::_8bitov, 0x1000, Symbols());
  const struct {
    const char* target;
    bool ok;
    std::int32_t cursor;  // after it (unmoved from 0x10 when refused)
  } cases[] = {
      {"table", true, 0x200},  {"add", true, 0x300},  // a name before a number
      {" main ", true, 0x100}, {"0x1A0", true, 0x1A0},   {"1a0h", true, 0x1A0},
      {"7FF", true, 0x7FF},    {"nothere", false, 0x10}, {"1000", false, 0x10},  // past the end
      {"", false, 0x10},       {"0x", false, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(e.model.grid.GoToAddress(0x10));
    EXPECT_EQ(e.model.GoTo(c.target), c.ok);
    EXPECT_EQ(e.model.grid.AktualnaAdresa(), c.cursor);
  }
  Editor w(TSirkaSlova::_16bitov, 0x800, Symbols());
  EXPECT_TRUE(w.model.GoTo("table"));
  EXPECT_EQ(w.model.grid.AktualnaAdresa(), 0x100);
}

TEST(EditorSymbols, WithoutSymbolsAddressesStillWork) {
  Editor e(TSirkaSlova::_8bitov, 0x1000, nullptr);
  EXPECT_FALSE(e.model.HasSymbols());
  EXPECT_EQ(e.At(0x100), "");
  EXPECT_TRUE(e.model.GoTo("200"));
  EXPECT_EQ(e.model.grid.AktualnaAdresa(), 0x200);
  EXPECT_FALSE(e.model.GoTo("main"));
}

}  // namespace
}  // namespace ks
