/*
 * Tests a model of an edit field that holds its value as a list of byte or 16-bit elements and is
 * edited either as hex digits or as text. The model is filled with NaplnHex or NaplnText, or
 * edited with Type, Paste, Backspace and Delete at a caret, and it is read back through data,
 * DajAkoHex and DajAkoText. Hex carets count digits and text carets count characters, so a caret
 * must be converted with OtherCaret when the view changes.
 */
#include "buffer/word_pole.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ks {
namespace {

// Turns a braced list into a vector, so the case tables can write element lists inline; W({})
// gives the empty list that a refused input leaves.
std::vector<std::uint16_t> W(std::initializer_list<std::uint16_t> w) {
  return w;
}

// Hex digits fill each element high nibble first, and a partly filled last element is padded with
// zeros, so "123" in a byte field becomes 0x12, 0x30. Text in a word field puts the first
// character in the high byte, so "ABC" becomes 0x4142, 0x4300, and the padding zero reappears in
// the text view. In a default byte field, 33 digits or 17 characters are refused.
TEST(WordPoleTest, ParsesAndShowsBothEdits) {
  struct Case {
    const char* name;
    TTypPola type;
    PoleEdit edit;
    std::string input;
    bool ok;
    std::vector<std::uint16_t> words;
    std::string hex, text;
  } cases[] = {
      {"one digit is the high nibble", TTypPola::TypBajt, PoleEdit::Hex, "A", true, W({0xA0}), "A0",
       "\xA0"},
      {"123 is 12 30", TTypPola::TypBajt, PoleEdit::Hex, "123", true, W({0x12, 0x30}), "1230",
       "\x12"
       "0"},
      {"lower case", TTypPola::TypSlovo, PoleEdit::Hex, "abcd1", true, W({0xABCD, 0x1000}),
       "ABCD1000", std::string("\xAB\xCD\x10\0", 4)},
      {"text bytes", TTypPola::TypBajt, PoleEdit::Text, "abc", true, W({0x61, 0x62, 0x63}),
       "616263", "abc"},
      {"text words, high byte first", TTypPola::TypSlovo, PoleEdit::Text, "ABC", true,
       W({0x4142, 0x4300}), "41424300", std::string("ABC\0", 4)},
      {"non-hex refused", TTypPola::TypBajt, PoleEdit::Hex, "12G4", false, W({}), "", ""},
      {"33 digits refused", TTypPola::TypBajt, PoleEdit::Hex, std::string(33, '1'), false, W({}),
       "", ""},
      {"17 characters refused", TTypPola::TypBajt, PoleEdit::Text, std::string(17, 'x'), false,
       W({}), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordPoleModel m;
    m.SetType(c.type);
    // A refused fill leaves the field empty, as the empty words, hex and text expected for the
    // failing cases show.
    EXPECT_EQ(c.edit == PoleEdit::Hex ? m.NaplnHex(c.input) : m.NaplnText(c.input), c.ok);
    EXPECT_EQ(m.data.Elements(), c.words);
    EXPECT_EQ(m.DajAkoHex(), c.hex);
    EXPECT_EQ(m.DajAkoText(), c.text);
  }
  TWordPoleData d;
  d.Count = 2;
  d.Words[0] = 5;
  EXPECT_EQ(d.GetWord(0), 5);
  // Reading one past Count gives 0xFFFF rather than a stored word.
  EXPECT_EQ(d.GetWord(2), 0xFFFF);
}

TEST(WordPoleTest, TypingOverwritesAndPastesAreCheckedWhole) {
  WordPoleModel m;
  m.SetType(TTypPola::TypBajt);
  // Limits the field to two byte elements, which is four hex digits or two characters.
  m.MaxDlzka = 2;
  int caret = m.Type(PoleEdit::Hex, 0, 'a');  // "A0"
  EXPECT_EQ(caret, 1);
  caret = m.Type(PoleEdit::Hex, caret, 'b');  // overwrites the padding 0
  EXPECT_EQ(m.DajAkoHex(), "AB");
  // A non-hex key is refused with -1 and leaves the value as it was.
  EXPECT_EQ(m.Type(PoleEdit::Hex, caret, 'x'), -1);
  caret = m.Type(PoleEdit::Hex, 0, '1');  // overwrite, not insert
  EXPECT_EQ(m.DajAkoHex(), "1B");
  EXPECT_EQ(caret, 1);
  // Pastes: non-hex refused whole, too long cut at the length limit.
  EXPECT_EQ(m.Paste(PoleEdit::Hex, 0, "12zz"), -1);
  EXPECT_EQ(m.DajAkoHex(), "1B");
  // The paste starts at digit 2 and is cut at the limit, so only CD is taken and the caret ends at
  // 4.
  EXPECT_EQ(m.Paste(PoleEdit::Hex, 2, "CDEF99"), 4);
  EXPECT_EQ(m.DajAkoHex(), "1BCD");
  EXPECT_EQ(m.Type(PoleEdit::Hex, 4, '1'), -1);  // full
  // Text carets count characters, so filling both bytes from caret 0 returns 2.
  EXPECT_EQ(m.Paste(PoleEdit::Text, 0, "xyz"), 2);
  EXPECT_EQ(m.DajAkoText(), "xy");
}

// Both keys remove a whole element, never a single digit. With words "4142 4344", text caret 4 and
// hex caret 6 both lie at or inside the second word, so that word goes and the caret moves to its
// start (2 in text, 4 in hex). Delete at hex caret 3 removes byte 0x22, the one that holds digits
// 2 and 3.
TEST(WordPoleTest, BackspaceAndDeleteRemoveWholeElements) {
  struct Case {
    const char* name;
    TTypPola type;
    std::string hex;
    PoleEdit edit;
    bool backspace;
    int caret;
    std::string after_hex;
    int after_caret;
  } cases[] = {
      {"text caret after CD removes the second word", TTypPola::TypSlovo, "41424344",
       PoleEdit::Text, true, 4, "4142", 2},
      {"backspace inside a hex word", TTypPola::TypSlovo, "41424344", PoleEdit::Hex, true, 6,
       "4142", 4},
      {"delete at a hex byte", TTypPola::TypBajt, "112233", PoleEdit::Hex, false, 3, "1133", 2},
      {"delete at the end does nothing", TTypPola::TypBajt, "112233", PoleEdit::Hex, false, 6,
       "112233", 6},
      {"backspace at the start does nothing", TTypPola::TypBajt, "1122", PoleEdit::Text, true, 0,
       "1122", 0},
      {"delete of the first text byte", TTypPola::TypBajt, "112233", PoleEdit::Text, false, 0,
       "2233", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordPoleModel m;
    m.SetType(c.type);
    ASSERT_TRUE(m.NaplnHex(c.hex));
    const int caret = c.backspace ? m.Backspace(c.edit, c.caret) : m.Delete(c.edit, c.caret);
    EXPECT_EQ(m.DajAkoHex(), c.after_hex);
    EXPECT_EQ(caret, c.after_caret);
  }
  WordPoleModel off;
  off.PovoleneDelete = false;
  ASSERT_TRUE(off.NaplnHex("1122"));
  off.Backspace(PoleEdit::Hex, 4);
  // With PovoleneDelete off, Backspace leaves the value untouched.
  EXPECT_EQ(off.DajAkoHex(), "1122");
  // Two hex digits per character: text caret 3 is hex caret 6, and hex caret 5 rounds down to text
  // caret 2.
  EXPECT_EQ(WordPoleModel::OtherCaret(PoleEdit::Text, 3), 6);
  EXPECT_EQ(WordPoleModel::OtherCaret(PoleEdit::Hex, 5), 2);
}

}  // namespace
}  // namespace ks
