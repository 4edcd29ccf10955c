#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// Element type of a pattern field.
enum class TTypPola { TypBajt, TypSlovo };

// The elements of a pattern: up to 16 values of 16 bits.
struct TWordPoleData {
  static constexpr int kMaxCount = 16;
  std::uint16_t Words[kMaxCount] = {};
  int Count = 0;

  // The element, or 0xFFFF past the count.
  std::uint16_t GetWord(int i) const { return i >= 0 && i < Count ? Words[i] : 0xFFFF; }
  void SetWord(int i, std::uint16_t v) {
    if (i >= 0 && i < Count) Words[i] = v;
  }
  // Removes element i, shifting the later ones down.
  void ZmazWord(int i);
  std::vector<std::uint16_t> Elements() const { return {Words, Words + Count}; }
  bool operator==(const TWordPoleData& o) const;
};

// Which of the field's two edits.
enum class PoleEdit { Hex, Text };

// The pattern field's rules, without a widget: parsing and showing its two
// edits (hexadecimal above, text below), overwrite typing, element-wise
// Backspace and Delete, and where the caret goes between the edits. Text
// characters are single bytes (Latin-1).
class WordPoleModel {
 public:
  TWordPoleData data;
  int MaxDlzka = TWordPoleData::kMaxCount;  // 0..16
  bool PovoleneDelete = true;

  TTypPola Type() const { return type_; }
  // Changing the type keeps the element values and shows them anew.
  void SetType(TTypPola type);
  void Clear() { data = {}; }

  // Characters an element takes in each edit.
  int HexWidth() const { return type_ == TTypPola::TypSlovo ? 4 : 2; }
  int TextWidth() const { return type_ == TTypPola::TypSlovo ? 2 : 1; }
  int MaxHexLength() const { return MaxDlzka * HexWidth(); }
  // The text edit takes MaxDlzka characters, whatever the type.
  int MaxTextLength() const { return MaxDlzka; }

  // Takes over a hexadecimal text: chunks of 2 or 4 digits from the left, a
  // short last one completed with "0" on the right. False (nothing taken
  // over) for anything but hexadecimal digits, or more than MaxDlzka chunks.
  bool NaplnHex(std::string_view text);
  // Takes over a text: one element per character (TypBajt) or per pair of
  // characters, first the high byte (TypSlovo; a missing second gives 0).
  bool NaplnText(std::string_view text);
  std::string DajAkoHex() const;
  std::string DajAkoText() const;

  // Typing `ch` at `caret` overwrites the character there (or appends at the
  // end while the edit has room). Returns the new caret, or -1 when the key
  // is refused (not a digit in the hexadecimal edit, no room).
  int Type(PoleEdit edit, int caret, char ch);
  // Pasting `text` at `caret` overwrites from there; a paste that does not
  // fit is cut at the edit's length; one with a character the edit cannot
  // hold is refused whole (-1). Returns the new caret.
  int Paste(PoleEdit edit, int caret, std::string_view text);
  // Backspace removes the element before the caret, Delete the one at the
  // caret (nothing at the end). Returns the caret: the start of the removed
  // element's place (unchanged when nothing was removed).
  int Backspace(PoleEdit edit, int caret);
  int Delete(PoleEdit edit, int caret);

  // Caret of the other edit when the focus moves from `from` with `caret`.
  static int OtherCaret(PoleEdit from, int caret) {
    return from == PoleEdit::Text ? caret * 2 : caret / 2;
  }

 private:
  int Width(PoleEdit e) const { return e == PoleEdit::Hex ? HexWidth() : TextWidth(); }
  int Overwrite(PoleEdit edit, int caret, std::string_view chars);

  TTypPola type_ = TTypPola::TypBajt;
};

}  // namespace ks
