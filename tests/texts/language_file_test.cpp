/*
 * Checks the text layer beneath the language system: conversion between code pages, UTF-16 and
 * UTF-8; the byte sum that guards Unicode files; the parser for short-text pairs; the block
 * scanner for long texts; and CheckLanguageFile, which decides whether a file on disk may be used.
 * Helpers build file contents in memory. The check cases write those bytes into a fresh temporary
 * folder for each case, so no case sees another's files.
 */
#include "texts/language_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "common/trailer_check.hpp"
#include "support/stamped_texts.hpp"
#include "support/temp_folder.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_catalogue.hpp"

namespace ks {
namespace {

// Copies the characters unchanged, so a literal with escaped bytes becomes the exact contents of
// an ANSI file.
std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// UTF-16LE with the FF FE marker from ASCII or two-byte code units.
std::vector<std::uint8_t> Utf16(std::u16string_view s) {
  // The marker comes first, then each code unit low byte first, so u'A' (0x0041) adds 0x41, 0x00.
  // No surrogate check is made, so lone surrogates can be built on purpose.
  std::vector<std::uint8_t> out = {0xFF, 0xFE};
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Each case uses one single-byte code page. A byte the page leaves undefined must come out as the
// replacement character EF BF BD rather than be dropped.
TEST(CodePages, SingleByteAndUnicodeTextsBecomeUtf8) {
  struct Case {
    const char* bytes;
    int code_page;
    const char* utf8;
  } cases[] = {
      {"M\xE4rz", 1252, "März"},      {"\x80 \x9F", 1252, "€ Ÿ"},    {"\xE8\xED\x9A", 1250, "číš"},
      {"\xA3\xB3", 1250, "Łł"},       {"\xE6\xE8\xE2", 1251, "жив"}, {"\xA8\xB8", 1251, "Ёё"},
      {"\x81", 1252, "\xEF\xBF\xBD"},  // undefined in 1252
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiToUtf8(c.bytes, c.code_page), c.utf8) << c.bytes;

  // Lines split at CRLF, and the last line counts even without a CRLF, giving three. The surrogate
  // pair must join into one four-byte UTF-8 character, not two replacement characters.
  const auto lines = LanguageFileLines(Utf16(u"ä č\r\nж\r\n\xD83D\xDE00"), 1252);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ä č");
  EXPECT_EQ(lines[1], "ж");
  EXPECT_EQ(lines[2], "\xF0\x9F\x98\x80");
  // A lone surrogate and an odd last byte do not make broken UTF-8.
  std::vector<std::uint8_t> odd = {0xFF, 0xFE, 0x00, 0xD8, 'A', 0x00, 'B'};
  // After the marker, 00 D8 is the lone unit 0xD800 and becomes EF BF BD, and 'A' 00 is 'A'. The
  // single 'B' left over is dropped, so one line remains.
  EXPECT_EQ(LanguageFileLines(odd, 1252), std::vector<std::string>{"\xEF\xBF\xBD"
                                                                   "A"});
  // Without the marker the bytes are ANSI lines in the given code page.
  EXPECT_EQ(LanguageFileLines(Bytes("a\r\n\xE6\r\n"), 1251), (std::vector<std::string>{"a", "ж"}));
}

// Utf8ToAnsi gives no value when a character has no byte in the page or the UTF-8 is malformed.
// Every value it does give must turn back into the same UTF-8 through AnsiToUtf8.
TEST(CodePages, Utf8IsWrittenBackInEachForm) {
  struct Case {
    const char* utf8;
    int code_page;
    std::optional<std::string> ansi;
  } cases[] = {
      {"März €", 1252, "M\xE4rz \x80"},     {"číš Ł", 1250, "\xE8\xED\x9A \xA3"},
      {"жив Ё", 1251, "\xE6\xE8\xE2 \xA8"}, {"ж", 1252, std::nullopt},
      {"\xEF\xBF\xBD", 1252, std::nullopt},  // U+FFFD has no byte
      {"\xC3", 1252, std::nullopt},          // cut character
      {"\xC0\x80", 1252, std::nullopt},      // overlong NUL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8, c.code_page), c.ansi) << c.utf8;
    if (c.ansi) {
      EXPECT_EQ(AnsiToUtf8(*c.ansi, c.code_page), c.utf8);
    }
  }
  const std::string text = "ä č ж \xF0\x9F\x98\x80\r\nx";
  const auto units = Utf8ToUtf16Le(text);
  ASSERT_TRUE(units.has_value());
  // Counting units: ä, č, ж and the three blanks make 6, the emoji 2, CRLF 2 and x 1, so 11 units
  // and 22 bytes, with no FF FE marker added.
  EXPECT_EQ(units->size(), 2u * 11);  // the emoji takes two units
  EXPECT_EQ(Utf16LeToUtf8(*units), text);
  // A three-byte character cut after two bytes gives no value at all rather than partial output.
  EXPECT_FALSE(Utf8ToUtf16Le("\xE2\x82").has_value());
}

TEST(UnicodeSum, WeightsEachByteByItsPlaceInItsBlock) {
  // 0*1+3*1 + 1*2+3*4 + 2*3+3*9 = 50
  EXPECT_EQ(UnicodeSum(Bytes("\x01\x02\x03")), 50);
  // Positions start again after 45056 bytes.
  std::vector<std::uint8_t> big(45060, 0xFF);
  EXPECT_EQ(UnicodeSum(big), 22022);
  // A file matches when its last two bytes carry the sum of the bytes before them: 50 then 0 for
  // the sum of 50 worked out above.
  auto file = Bytes("\x01\x02\x03");
  file.push_back(50);
  file.push_back(0);
  EXPECT_TRUE(UnicodeSumMatches(file));
  // Changing the second trailer byte to 1 no longer matches the sum, so the check fails.
  file.back() = 1;
  EXPECT_FALSE(UnicodeSumMatches(file));
  // A single byte cannot hold a sum, so it fails.
  EXPECT_FALSE(UnicodeSumMatches(Bytes("\x00")));
}

constexpr std::string_view kHead =
    "; comment\r\n[_HEADER_]\r\nfile=simws_de.msg\r\n[_HEADER_END_]\r\n";

// A label in brackets is followed by its quoted translation on a later line, with blank and
// comment lines allowed between them. Everything after [_END_], in any case and with blanks, is
// ignored. Only the outer quotes are stripped, so ';' and '"' inside them stay.
TEST(ShortTextParser, ReadsPairsAndNamesTheFailingLine) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    int line;  // checked on failure
    std::vector<std::pair<std::string, std::string>> items;
  } cases[] = {
      {"pairs",
       "[Open]\r\n\"Öffnen\"\r\n\r\n; note\r\n[Save]\r\n  \"Speichern\" ; c\r\n[_END_]\r\n[x]\r\n",
       true,
       0,
       {{"Open", "Öffnen"}, {"Save", "Speichern"}}},
      {"semicolon and quotes inside", "[A;B]\r\n\"x;\"y\"z\"\r\n", true, 0, {{"A;B", "x;\"y\"z"}}},
      {"no end label", "[One]\r\n\"Eins\"\r\n", true, 0, {{"One", "Eins"}}},
      {"end label trimmed, any case",
       "[One]\r\n\"Eins\"\r\n[ _end_ ]\r\ngarbage\r\n",
       true,
       0,
       {{"One", "Eins"}}},
      {"comment after label", "[One] ; first\r\n\"Eins\"\r\n", true, 0, {{"One", "Eins"}}},
      {"translation on the label's line", "[One]\r\n\"Eins\"\r\n[Two] \"Zwei\"\r\n", false, 7, {}},
      {"text after closing quote", "[One]\r\n\"Eins\" x\r\n", false, 6, {}},
      {"single quote only", "[One]\r\n\"Eins\r\n", false, 6, {}},
      {"no label", "One\r\n", false, 5, {}},
      {"label without translation at end", "[One]\r\n", false, 5, {}},
  };
  for (const auto& c : cases) {
    const auto r = ParseShortTexts(SplitLines(std::string(kHead) + c.body));
    EXPECT_EQ(r.ok, c.ok) << c.name;
    if (c.ok)
      EXPECT_EQ(r.items, c.items) << c.name;
    else
      EXPECT_EQ(r.line, c.line) << c.name;
  }
  // A header without its end label is refused.
  EXPECT_FALSE(ParseShortTexts(SplitLines("[_HEADER_]\r\nfile=x\r\n")).ok);
}

// A block opens with a line holding only a quote and ends at the next such line, with blanks
// around the quote allowed. The written \n becomes CRLF, and the not-translated marker and right
// blanks are removed. Labels are looked up in any case.
TEST(LongTextFile, BlocksByLabelWithoutRegardToCase) {
  LongTextFile f;
  ASSERT_TRUE(
      f.Scan(SplitLines("[_HEADER_]\r\nfile=siml_en.msg\r\n[_HEADER_END_]\r\n"
                        "[First]\r\n; before\r\n\"\r\nOne line\\n\r\n\"quoted start\r\n\r\n"
                        "  two <!!not translated!!>  \r\n  \"  \r\n"
                        "[Second] ; c\r\n\"\r\nshort\r\n\"\r\n"
                        "[Lost]\r\n[Second]\r\n\"\r\nlater duplicate\r\n\"\r\n")));
  EXPECT_EQ(f.Fetch("FIRST", 1000).value_or("?"), "One line\r\n\"quoted start   two");
  EXPECT_EQ(f.Fetch("second", 1000).value_or("?"), "short");
  // [Lost] is followed by another label rather than a block, so it is known but has no text. The
  // later [Second] block leaves the first one in place.
  EXPECT_TRUE(f.Has("lost"));
  EXPECT_FALSE(f.Fetch("Lost", 1000).has_value());
  EXPECT_FALSE(f.Has("Third"));
  // Lines keep their left blanks. The size counts the lines as written:
  // 3 + ("One line\n" 10+2) + ("\"quoted start" 13+2) + 2 + ("  two <!!…!!>  " 28+2)
  EXPECT_EQ(f.LargestBlock(), 3u + 12 + 15 + 2 + 30);
  EXPECT_FALSE(f.Fetch("First", 10).has_value());  // does not fit
}

// Each file lacks something Scan needs: a header, at least one block, a closing quote, or a label
// before the first text line.
TEST(LongTextFile, RefusesFilesItCannotUse) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"no header", "[A]\r\n\"\r\nx\r\n\"\r\n"},
      {"no block", "[_HEADER_]\r\n[_HEADER_END_]\r\n"},
      {"unclosed block", "[_HEADER_]\r\n[_HEADER_END_]\r\n[A]\r\n\"\r\nx\r\n"},
      {"stray line first", "[_HEADER_]\r\n[_HEADER_END_]\r\ntext\r\n[A]\r\n\"\r\nx\r\n\"\r\n"},
  };
  for (const auto& c : cases) {
    LongTextFile f;
    EXPECT_FALSE(f.Scan(SplitLines(c.text))) << c.name;
  }
}

// In these cases format is 32 for the ANSI form and 16 for the UTF-16 form; ok is the expected
// result of the check.
struct CheckCase {
  const char* name;
  std::string file_name;
  std::vector<std::uint8_t> bytes;
  int format;
  bool test_mode;
  bool ok;
};

// Passes the text through test::Stamped, which adds the check trailer the ANSI form needs, and
// returns it as bytes.
std::vector<std::uint8_t> Stamped(std::string_view text) {
  return Bytes(test::Stamped(std::string(text)));
}

// The ANSI form needs its stamp, the SIMver named in the context and a file= entry naming the
// file, in any case. The Unicode form needs its sum and a ContactAddress line. Test mode waives
// the stamp, the sum and the contact line, but an empty file still fails.
TEST(CheckLanguageFile, BothFormsWithTheirChecks) {
  const std::string ansi = "[_HEADER_]\r\nfile=simwl_de.msg\r\nSIMver=2.1\r\n[_HEADER_END_]\r\n";
  const std::u16string uni =
      u"[_HEADER_]\r\nfile=simwl_fr.msg\r\nContactAddress=Cécile\r\n[_HEADER_END_]\r\n";
  const std::u16string uni_no_contact = u"[_HEADER_]\r\nfile=simwl_fr.msg\r\n[_HEADER_END_]\r\n";
  auto corrupted = Stamped(ansi);
  // Flipping one bit of a header character keeps the text readable but makes it differ from what
  // was stamped.
  corrupted[3] ^= 1;
  const CheckCase cases[] = {
      {"ansi stamped", "simwl_de.msg", Stamped(ansi), 32, false, true},
      {"ansi wrong check value", "simwl_de.msg", corrupted, 32, false, false},
      {"ansi unstamped", "simwl_de.msg", Bytes(ansi), 32, false, false},
      {"ansi unstamped in test mode", "simwl_de.msg", Bytes(ansi), 32, true, true},
      {"ansi other version", "simwl_de.msg",
       Stamped("[_HEADER_]\r\nfile=simwl_de.msg\r\nSIMver=2.0\r\n[_HEADER_END_]\r\n"), 32, false,
       false},
      {"ansi other file name", "simwl_cs.msg", Stamped(ansi), 32, false, false},
      {"header name in lower case", "simwl_de.msg",
       Stamped("[_header_]\r\nFILE=SIMWL_DE.MSG\r\nsimver=2.1\r\n[_Header_End_]\r\n"), 32, false,
       true},
      {"no header end", "simwl_de.msg", Stamped("[_HEADER_]\r\nfile=simwl_de.msg\r\n"), 32, false,
       false},
      {"second character bracket", "simwl_de.msg", Stamped("[[_HEADER_]\r\n" + ansi), 32, false,
       false},
      {"binary", "simwl_de.msg", Stamped(std::string("\x00\x01\x02\xff\xfe", 5)), 32, false, false},
      {"unicode summed", "simwl_fr.msg", test::WithUnicodeSum(Utf16(uni)), 16, false, true},
      {"unicode wrong sum", "simwl_fr.msg", Utf16(uni), 16, false, false},
      {"unicode without contact", "simwl_fr.msg", test::WithUnicodeSum(Utf16(uni_no_contact)), 16,
       false, false},
      {"unicode without contact, test mode", "simwl_fr.msg", Utf16(uni_no_contact), 16, true, true},
      {"ansi file taken as unicode", "simwl_de.msg", Stamped(ansi), 16, false, false},
      {"truncated", "simwl_fr.msg", {0xFF}, 16, false, false},
      {"empty", "simwl_fr.msg", {}, 16, true, false},
  };
  for (const auto& c : cases) {
    test::TempFolder dir;
    // In test mode the file is looked for under the "tst" extension first.
    dir.Write(c.file_name, c.bytes);
    // The context carries the folder, the test mode and the version a file must state.
    const LanguageCheckContext ctx{dir.path(), c.test_mode, "2.1"};
    EXPECT_EQ(CheckLanguageFile(ctx, c.file_name, c.format), c.ok) << c.name;
  }
}

// The header here has file=x and no SIMver, yet it passes in test mode, so neither is checked
// there. A translation file falls back to its .msg name, but siml_en.msg needs siml_en.tst.
TEST(CheckLanguageFile, TestModeTakesTheTstFileAndTheEnglishFileHasNoFallback) {
  test::TempFolder dir;
  const std::string head = "[_HEADER_]\r\nfile=x\r\n[_HEADER_END_]\r\n";
  dir.Write("simwl_de.msg", head);
  const LanguageCheckContext test{dir.path(), true, "2.1"};
  EXPECT_TRUE(CheckLanguageFile(test, "simwl_de.msg", 32));  // falls back to its own name
  dir.Write("siml_en.msg", head);
  EXPECT_FALSE(CheckLanguageFile(test, "siml_en.msg", 32));  // needs siml_en.tst
  dir.Write("siml_en.tst", head);
  EXPECT_TRUE(CheckLanguageFile(test, "siml_en.msg", 32));
  EXPECT_FALSE(CheckLanguageFile(test, "missing.msg", 32));
}

}  // namespace
}  // namespace ks
