/*
 * Keeps a pattern as up to MaxDlzka elements and converts it to and from a hex string and a text
 * string, using HexWidth digits or TextWidth characters per element. Typing and pasting work on
 * the shown string: Overwrite puts the new characters into it, then NaplnHex or NaplnText parses
 * the whole string into a new TWordPoleData that replaces data only on success. Backspace and
 * Delete instead remove one whole element through ZmazWord and return the caret at its start, and
 * they do nothing unless PovoleneDelete is set. TypBajt keeps only each element's low byte, while
 * TypSlovo shows both bytes, high byte first.
 */
#include "buffer/word_pole.hpp"

#include <algorithm>

namespace ks {
namespace {

// Upper and lower case are both accepted, and -1 marks a character that isn't a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void TWordPoleData::ZmazWord(int i) {
  if (i < 0 || i >= Count) return;
  // Later elements shift down one place and the freed last slot is zeroed, so words a,b,c with
  // index 1 become a,c,0 with Count 2; out-of-range indexes are ignored.
  std::copy(Words + i + 1, Words + Count, Words + i);
  --Count;
  Words[Count] = 0;
}

bool TWordPoleData::operator==(const TWordPoleData& o) const {
  return Count == o.Count && std::equal(Words, Words + Count, o.Words);
}

void WordPoleModel::SetType(TTypPola type) {
  if (type == TTypPola::TypBajt)
    for (int i = 0; i < data.Count; ++i) data.Words[i] &= 0xFF;
  type_ = type;
}

bool WordPoleModel::NaplnHex(std::string_view text) {
  const int w = HexWidth();
  // The element count is the digit count rounded up to whole elements: with width 4, "ABCDE" gives
  // 2 elements, 0xABCD and 0xE000, because the missing digits are zeros on the right.
  const int count = static_cast<int>((text.size() + static_cast<std::size_t>(w) - 1) /
                                     static_cast<std::size_t>(w));
  if (count > MaxDlzka) return false;
  TWordPoleData next;
  next.Count = count;
  // Every character is checked before any element is built.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (HexDigit(text[i]) < 0) return false;
  for (int e = 0; e < count; ++e) {
    unsigned v = 0;
    for (int d = 0; d < w; ++d) {
      const std::size_t at = static_cast<std::size_t>(e * w + d);
      v = v << 4 | static_cast<unsigned>(at < text.size() ? HexDigit(text[at]) : 0);
    }
    next.Words[e] = static_cast<std::uint16_t>(v);
  }
  // data is replaced only here, after all the checks have passed, so a refused string leaves it
  // untouched.
  data = next;
  return true;
}

bool WordPoleModel::NaplnText(std::string_view text) {
  const int w = TextWidth();
  const int count = static_cast<int>((text.size() + static_cast<std::size_t>(w) - 1) /
                                     static_cast<std::size_t>(w));
  // The string is refused if it is longer than MaxTextLength or needs more than MaxDlzka elements.
  if (static_cast<int>(text.size()) > MaxTextLength() || count > MaxDlzka) return false;
  TWordPoleData next;
  next.Count = count;
  for (int e = 0; e < count; ++e) {
    const auto at = static_cast<std::size_t>(e * w);
    const auto first = static_cast<std::uint8_t>(text[at]);
    if (w == 1) {
      next.Words[e] = first;
    } else {
      // Two bytes go into each element, high byte first, and an odd last byte gets 0 as its low
      // byte, so bytes 0x41 0x42 0x43 become 0x4142 and 0x4300.
      const std::uint8_t second =
          at + 1 < text.size() ? static_cast<std::uint8_t>(text[at + 1]) : 0;
      next.Words[e] = static_cast<std::uint16_t>(first << 8 | second);
    }
  }
  data = next;
  return true;
}

std::string WordPoleModel::DajAkoHex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  const int w = HexWidth();
  for (int e = 0; e < data.Count; ++e)
    for (int d = w - 1; d >= 0; --d) s += kDigits[(data.Words[e] >> (4 * d)) & 0xF];
  return s;
}

std::string WordPoleModel::DajAkoText() const {
  std::string s;
  for (int e = 0; e < data.Count; ++e) {
    // TypSlovo writes the high byte then the low byte, and TypBajt writes only the low byte.
    if (type_ == TTypPola::TypSlovo) s += static_cast<char>(data.Words[e] >> 8);
    s += static_cast<char>(data.Words[e] & 0xFF);
  }
  return s;
}

int WordPoleModel::Overwrite(PoleEdit edit, int caret, std::string_view chars) {
  std::string shown = edit == PoleEdit::Hex ? DajAkoHex() : DajAkoText();
  const int limit = edit == PoleEdit::Hex ? MaxHexLength() : MaxTextLength();
  // The caret is clamped into the shown string, and the new characters are cut at the length
  // limit, so the string never grows past it.
  caret = std::clamp(caret, 0, static_cast<int>(shown.size()));
  std::string_view put = chars.substr(0, static_cast<std::size_t>(std::max(0, limit - caret)));
  // An empty put means the caret is already at the limit or there is nothing to insert, and -1
  // tells the caller nothing changed.
  if (put.empty()) return -1;
  // Characters are overwritten in place and anything past the end is appended: "12AB" with caret 3
  // and "9F" becomes "12A9F", and the caret returned is 5.
  shown.replace(static_cast<std::size_t>(caret),
                std::min(put.size(), shown.size() - static_cast<std::size_t>(caret)), put);
  // If the rebuilt string fails to parse, the result is -1 and data keeps its old elements.
  const bool ok = edit == PoleEdit::Hex ? NaplnHex(shown) : NaplnText(shown);
  return ok ? caret + static_cast<int>(put.size()) : -1;
}

int WordPoleModel::Type(PoleEdit edit, int caret, char ch) {
  // The hex edit refuses a non-hex key before anything changes, while the text edit takes any
  // character.
  if (edit == PoleEdit::Hex && HexDigit(ch) < 0) return -1;
  return Overwrite(edit, caret, std::string_view(&ch, 1));
}

int WordPoleModel::Paste(PoleEdit edit, int caret, std::string_view text) {
  // One bad character refuses the whole paste.
  if (edit == PoleEdit::Hex)
    for (char c : text)
      if (HexDigit(c) < 0) return -1;
  return Overwrite(edit, caret, text);
}

int WordPoleModel::Backspace(PoleEdit edit, int caret) {
  if (!PovoleneDelete || caret <= 0) return caret;
  const int w = Width(edit);
  // Backspace removes the element holding the character left of the caret: with width 2 and caret
  // 5, (5-1)/2 gives element 2 and the caret returned is 4.
  const int element = (caret - 1) / w;
  if (element >= data.Count) return caret;
  data.ZmazWord(element);
  return element * w;
}

int WordPoleModel::Delete(PoleEdit edit, int caret) {
  if (!PovoleneDelete) return caret;
  const int w = Width(edit);
  const int shown = data.Count * w;
  // A caret at or past the shown end, or a negative one, removes nothing.
  if (caret >= shown || caret < 0) return caret;
  // Delete removes the element under the caret: with width 4 and caret 6, it removes element 1 and
  // returns caret 4.
  const int element = caret / w;
  data.ZmazWord(element);
  return element * w;
}

}  // namespace ks
