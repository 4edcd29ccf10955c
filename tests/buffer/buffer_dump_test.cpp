/*
 * Checks the text dump of a buffer. A dump has a title block, a column header and a line of 74
 * dashes, then body lines of 16 bytes or 8 words with their characters; every line ends in CR LF.
 * StringWriter collects the pieces WriteBufferDump hands over and can refuse one chosen piece, and
 * Lines splits the result back into lines. The fixture fills 0x400 bytes so each byte holds the
 * low byte of its address, which lets expected lines be written from addresses alone.
 */
#include "buffer/buffer_dump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "support/buffer_rig.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

class StringWriter final : public DumpWriter {
 public:
  std::string text;
  int pieces = 0;
  // pieces counts every call, the refused one included, so a test can tell whether writing went on
  // after a failure.
  int fail_at = -1;  // the piece (0-based) that fails
  bool Write(std::string_view piece) override {
    if (pieces++ == fail_at) return false;
    text += piece;
    return true;
  }
};

// Splits on CR LF and drops the separators: "a\r\nb\r\n" gives a and b. Text after the last CR LF
// fails the test.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t nl; (nl = s.find("\r\n", at)) != std::string::npos; at = nl + 2)
    out.push_back(s.substr(at, nl - at));
  EXPECT_EQ(at, s.size()) << "text after the last CR LF";
  return out;
}

class BufferDumpTest : public ::testing::Test, public test::BufferRig {
 protected:
  DumpHeading heading{"PRODUCT", "2026-12-13", "05:30:00"};

  void SetUp() override {
    buf.SETBUFFSIZE(0x400);
    for (std::int32_t a = 0; a < 0x400; ++a) buf.WBUFFER(a, static_cast<std::uint8_t>(a));
  }
  // The body lines (after title, header and dashes).
  std::vector<std::string> Body(std::int32_t start, std::int32_t end, TSirkaSlova w) {
    StringWriter out;
    EXPECT_TRUE(WriteBufferDump(buf, out, heading, start, end, w));
    std::vector<std::string> lines = Lines(out.text);
    EXPECT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[6], std::string(74, '-'));
    return {lines.begin() + 7, lines.end()};
  }
};

TEST_F(BufferDumpTest, LinesOfBytesAndWords) {
  const std::string sp3(3, ' ');
  // A byte line is a six-digit address, three spaces, sixteen hex bytes each followed by a space,
  // one more space and sixteen characters. A short last line is padded in both columns, and lines
  // start at the first address asked for, not at a multiple of 16. Bytes below 0x20 and 127 show
  // as dots, and 128 and above as themselves. A blank line follows the line holding an address
  // ending in FF. For words, start and end count words and each word prints high byte first: word
  // 0x10 holds bytes 0x20 and 0x21 and prints 2120.
  struct {
    const char* name;
    std::int32_t start, end;
    TSirkaSlova width;
    std::vector<std::string> body;
  } const cases[] = {
      {"bytes from an odd address, only the last line short",
       0x0E,
       0x21,
       TSirkaSlova::_8bitov,
       {"00000E   0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D  ................",
        "00001E   1E 1F 20 21 " + std::string(12 * 3, ' ') + " .. !" + std::string(12, ' ')}},
      {"127 is a dot, 128 and 255 are themselves",
       0x7E,
       0x80,
       TSirkaSlova::_8bitov,
       {"00007E   7E 7F 80 " + std::string(13 * 3, ' ') + " ~.\x80" + std::string(13, ' ')}},
      {"an empty line after each 256 bytes",
       0xF0,
       0x107,
       TSirkaSlova::_8bitov,
       {"0000F0   F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF  "
        "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff",
        "",
        "000100   00 01 02 03 04 05 06 07 " + std::string(8 * 3, ' ') + " ........" +
            std::string(8, ' ')}},
      {"words, high byte first in the text",
       0x10,
       0x12,
       TSirkaSlova::_16bitov,
       {"000010   2120  2322  2524  " + std::string(5 * 6, ' ') + " ! #\"%$" +
        std::string(10, ' ')}},
      {"words up to a 256-byte boundary",
       0x78,
       0x7F,
       TSirkaSlova::_16bitov,
       {"000078   F1F0  F3F2  F5F4  F7F6  F9F8  FBFA  FDFC  FFFE   "
        "\xf1\xf0\xf3\xf2\xf5\xf4\xf7\xf6\xf9\xf8\xfb\xfa\xfd\xfc\xff\xfe",
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Body(c.start, c.end, c.width), c.body);
  }
  EXPECT_EQ(buf.BUFFPTR, 0xFE);  // the last word printed, as a byte address
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(BufferDumpTest, TitleAndHeaders) {
  StringWriter out;
  // 0..0x10F is 272 bytes: 17 full lines plus the blank line after 0xFF.
  ASSERT_TRUE(WriteBufferDump(buf, out, heading, 0, 0x10F, TSirkaSlova::_8bitov));
  const std::vector<std::string> lines = Lines(out.text);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "PRODUCT" + std::string(67, ' '));
  EXPECT_EQ(lines[3],
            "From address: 000000  To address: 00010F   Date: 2026-12-13  Time: 05:30:00");
  EXPECT_EQ(lines[5], "Address  +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F  0123456789ABCDEF");
  EXPECT_EQ(lines.size(), 7u + 17 + 1);  // 17 lines and the empty one after 0xFF

  StringWriter words;
  ASSERT_TRUE(WriteBufferDump(buf, words, heading, 0, 0x87, TSirkaSlova::_16bitov));
  EXPECT_EQ(Lines(words.text)[5],
            "Address    +0    +1    +2    +3    +4    +5    +6    +7    0 1 2 3 4 5 6 7");

  // Control characters go, an escape with the character after it; date and
  // time are cut to ten characters. The product line is padded before
  // (its seven characters to 74).
  const DumpHeading odd{
      "A\x1b"
      "BC\tD\x7f",
      "13.12.2026 Sunday", "05:30:00 AM UTC"};
  // ESC is dropped together with the character after it, so B goes too. The tab and 127 are
  // dropped alone, leaving ACD. Date and time keep their first ten characters.
  EXPECT_EQ(DumpTitleBlock(odd, 0x123456, 0xABCDEF),
            "\r\nACD" + std::string(67, ' ') +
                "\r\n\r\nFrom address: 123456  To address: ABCDEF   Date: 13.12.2026  Time: "
                "05:30:00 A\r\n\r\n");
}

TEST_F(BufferDumpTest, AFailedWriteStopsTheDump) {
  // Whichever piece fails, WriteBufferDump returns false and the writer is not called again.
  for (int fail_at : {0, 1, 2, 3, 5}) {
    StringWriter out;
    out.fail_at = fail_at;
    EXPECT_FALSE(WriteBufferDump(buf, out, heading, 0, 0x7F, TSirkaSlova::_8bitov)) << fail_at;
    EXPECT_EQ(out.pieces, fail_at + 1) << "nothing written after the failure";
  }
}

}  // namespace
}  // namespace ks
