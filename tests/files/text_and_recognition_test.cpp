// Line reading shared by the text loaders, and automatic format recognition.
#include <gtest/gtest.h>

#include "file_fixture.hpp"
#include "files/format_table.hpp"
#include "files/recognition.hpp"
#include "files/text_reader.hpp"
#include "files/transfer.hpp"

namespace ks::test {
namespace {

class TextReaderTest : public FilesTest {
 protected:
  // Every ReadTextLine result of a file, as "code:line".
  std::vector<std::string> Lines(const std::string& content, std::size_t max_len = 1000) {
    const std::string path = Write("t.txt", content);
    int error = 0;
    TextReader reader(fs.OpenRead(path, error), max_len, 64);  // small blocks: lines cross them
    Transfer t(services, options, files.state);
    std::vector<std::string> out;
    std::string_view line;
    while (!reader.AtEnd()) {
      const LineCode code = reader.ReadTextLine(t, line);
      out.push_back(std::to_string(code) + ":" +
                    std::string(line.substr(0, code == kLineReady ? line.size() : 0)));
      if (code < kLineEmpty) break;
    }
    return out;
  }
};

TEST_F(TextReaderTest, LineEndsAndTrimming) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const std::string long_line(1500, 'A');
  const std::string nul_line = std::string(
      "12\0"
      "34",
      5);
  const std::vector<Case> cases = {
      {"LF and CR LF read alike", "AB\nCD\r\nEF", {"3:AB", "3:CD", "3:EF"}},
      {"lone CR is a character, trimmed", "AB\rCD\r\n", {"3:AB\rCD"}},
      {"empty lines", "\n\r\nAB\n", {"2:", "2:", "3:AB"}},
      {"trailing non-hex trimmed while 2 long", "AB;x \nG\nGH\n", {"3:AB", "3:G", "3:G"}},
      {"cut to 1000 characters",
       long_line + "\r\nBC\n",
       {"3:" + long_line.substr(0, 1000), "3:BC"}},
      {"100000 characters",
       std::string(100000, '7') + "\n12\n",
       {"3:" + std::string(1000, '7'), "3:12"}},
      {"NUL bytes are ordinary characters", nul_line + "\n", {"3:" + nul_line}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.content), c.lines);
  }
}

// With the default block size the reader starts small and takes larger
// blocks as it goes: lines that lie across each growth step, and a cut line
// whose rest spans several blocks, still come out whole and in order.
TEST_F(TextReaderTest, GrowingBlocksKeepEveryLine) {
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; content.size() < 600000; ++i) {
    // Lines of 1..997 characters (uneven, so their ends fall anywhere),
    // with a cut line of 70000 characters now and then.
    std::string line = (i % 97 == 50) ? std::string(70000, 'C')
                                      : std::to_string(i) + std::string(i * 37 % 997, 'A');
    content += line + (i % 3 ? "\r\n" : "\n");
    expected.push_back(line.substr(0, 1000));
  }
  const std::string path = Write("g.txt", content);
  int error = 0;
  TextReader reader(fs.OpenRead(path, error));
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.NextLine(line)) lines.emplace_back(line);
  EXPECT_EQ(reader.Error(), 0);
  EXPECT_EQ(lines, expected);
}

TEST_F(TextReaderTest, CountsLinesAndBytesAndHonoursCancel) {
  EXPECT_EQ(Lines("AB\nCD\n\nEF\n").size(), 4u);
  EXPECT_EQ(files.state.line_count, 4);
  EXPECT_EQ(files.state.byte_count, 6);

  files.state = {};
  progress.polls = 0;
  progress.cancel_at_poll = 2;
  EXPECT_EQ(Lines("AB\nCD\nEF\n"), (std::vector<std::string>{"3:AB", "0:"}));
  EXPECT_TRUE(StatusShown("Access canceled by user"));
  EXPECT_EQ(clock.Idled(), 1000u);
}

TEST_F(TextReaderTest, ReadErrorsHaveTheirMessages) {
  for (int err : {kErrNotReady, kErrOther}) {
    fs.fail_read_after = 3;
    fs.read_error = err;
    dialogs.informs.clear();
    EXPECT_EQ(Lines("AB\nCDEF\n"), (std::vector<std::string>{"3:AB", "1:"}));
    ASSERT_EQ(dialogs.informs.size(), 1u);
    EXPECT_EQ(dialogs.informs[0], err == kErrNotReady ? "Drive is not ready (press any key...)"
                                                      : "Disk read error (press any key..)");
  }
}

TEST_F(FilesTest, RecognitionByFirstNonEmptyLine) {
  struct Case {
    const char* name;
    std::string content;
    FileFormat format;
  };
  const std::vector<Case> cases = {
      {"empty file", "", kFormatBinary},
      {"binary bytes", std::string("\x01\x02\xFF\x00", 4), kFormatBinary},
      {"an erased image", std::string(8192, '\xFF'), kFormatBinary},
      {"printable bytes after a NUL", std::string("\0:00000001FF\n", 13), kFormatBinary},
      {"nothing but line ends", "\r\n\n\n", kFormatBinary},
      {"an executable",
       std::string("\x7F"
                   "ELF\x01\x01\x01",
                   7),
       kFormatElf},
      {"Intel HEX after empty lines", "\r\n\n:10000000000102030405060708090A0B0C0D0E0F78\r\n",
       kFormatIntelHex},
      {"Intel HEX end record", ":00000001FF\n", kFormatIntelHex},
      {"Intel HEX start address first", ":0400000508000131BD\n:00000001FF\n", kFormatIntelHex},
      {"Tektronix", "/01000102FF1E\n", kFormatTektronix},
      {"Tektronix end record", "/00000000\n", kFormatTektronix},
      {"S1 record (also Exormax) is Motorola", "S107000001020304EE\n", kFormatMotorola},
      {"S0 header", "S00600004844521B\n", kFormatMotorola},
      {"MOS Technology", ";01000001FFFD\n", kFormatMos},
      {"ASCII Space", "1000 12,34:56;78\n", kFormatAsciiSpace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recognition r = files.Recognize(Write("r.dat", c.content));
    ASSERT_EQ(r.outcome, Recognition::kRecognized);
    EXPECT_EQ(r.format, c.format);
  }
}

// A text file is never taken for binary data: one whose first record breaks
// its format, or that holds no record at all, is refused with the line and
// what is wrong with it.
TEST_F(FilesTest, RecognitionRefusesTextThatIsNoValidRecord) {
  struct Case {
    const char* name;
    std::string content;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"Intel HEX, one checksum digit wrong",
       "\n:10000000000102030405060708090A0B0C0D0E0F77\n:00000001FF\n",
       "Not a valid IntelHEX file: line 2: checksum 77, expected 78"},
      {"Intel HEX, a stray character", ":10000000000102030405060708090A0B0CXD0E0F78\n",
       "Not a valid IntelHEX file: line 1: \"X\" in column 36 is not a hexadecimal digit"},
      {"Intel HEX, a short record", ":10000000000102030405060708090A0B0C0E0F78\n",
       "Not a valid IntelHEX file: line 1: the count says 16 bytes, the record holds 15"},
      {"Intel HEX, an unknown type", ":00000006FA\n",
       "Not a valid IntelHEX file: line 1: unknown record type 06"},
      {"Motorola, checksum", "S107000001020304EF\n",
       "Not a valid Motorola file: line 1: checksum EF, expected EE"},
      {"Tektronix, header checksum", "/01000103FF1E\n",
       "Not a valid Tektronix file: line 1: header checksum 03, expected 02"},
      {"MOS Technology, end record first", ";0000\n",
       "Not a valid MOS technology file: line 1: an end record before any data"},
      {"MOS Technology, plain sum", ";010000010002\n",
       "Not a valid MOS technology file: line 1: checksum 0002, expected FFFD"},
      {"ASCII Space, address only", "1000\n",
       "Not a valid ASCII SPACE file: line 1: no data after the address"},
      {"plain text", "hello world\n",
       "Not a data file of a format the program reads: line 1 is no record"},
      {"a README", "# kestrosim\n\nControl program for simulators.\n",
       "Not a data file of a format the program reads: line 1 is no record"},
      {"a C source", "/* main.c */\nint main(void) { return 0; }\n",
       "Not a data file of a format the program reads: line 1 is no record"},
      {"UTF-8 text", "Größe: 16 KiB\n",
       "Not a data file of a format the program reads: line 1 is no record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recognition r = files.Recognize(Write("r.dat", c.content));
    ASSERT_EQ(r.outcome, Recognition::kRefused);
    EXPECT_EQ(DescribeRefusal(texts, r), c.says);
  }
}

// Each text format's first record damaged the three common ways is refused
// as that format, at its line; undamaged, the same file is recognised.
TEST_F(FilesTest, ADamagedFirstRecordIsRefusedInEveryTextFormat) {
  struct Format {
    FileFormat format;
    std::string first, rest;
    std::size_t digit;  // a data digit to damage
  };
  const Format formats[] = {
      {kFormatIntelHex, ":10000000000102030405060708090A0B0C0D0E0F78", ":00000001FF", 12},
      {kFormatMotorola, "S107000001020304EE", "S9030000FC", 10},
      {kFormatTektronix, "/010004051122334414", "/00000000", 11},
      {kFormatMos, ";020100ABCDFE84", ";0000", 8},
      {kFormatAsciiSpace, "0100 AB CD EF", "0110 01", 6},
  };
  for (const Format& f : formats) {
    const std::string name = FormatDisplayName(texts, f.format);
    SCOPED_TRACE(name);
    const Recognition good = files.Recognize(Write("ok.dat", f.first + "\n" + f.rest + "\n"));
    ASSERT_TRUE(good.Recognized());
    EXPECT_EQ(good.format, f.format);

    std::string checksum = f.first;
    checksum.back() = checksum.back() == '0' ? '1' : '0';
    std::string shorter = f.first;
    shorter.erase(f.digit, 2);
    std::string stray = f.first;
    stray[f.digit] = 'G';
    for (const std::string& damaged : {checksum, shorter, stray}) {
      if (f.format == kFormatAsciiSpace && damaged == checksum) continue;  // it has none
      SCOPED_TRACE(damaged);
      const Recognition r = files.Recognize(Write("bad.dat", damaged + "\n" + f.rest + "\n"));
      ASSERT_EQ(r.outcome, Recognition::kRefused);
      EXPECT_EQ(r.looks_like, f.format);
      EXPECT_EQ(r.line, 1);
      EXPECT_TRUE(r.fault);
      EXPECT_EQ(DescribeRefusal(texts, r).rfind("Not a valid " + name + " file: line 1: ", 0), 0u);
    }
  }
}

// A first line longer than any record is looked at as far as the reader keeps
// it; the rest of the file is not read in search of its end.
TEST_F(FilesTest, RecognitionStopsInAFileWithoutLineEnds) {
  struct Case {
    const char* name;
    std::string head;  // followed by 4 MiB without a line end
    char fill;
    Recognition::Outcome outcome;
    FileFormat format;
  };
  const Case cases[] = {
      {"zero bytes", "", '\0', Recognition::kRecognized, kFormatBinary},
      {"text", "", 'A', Recognition::kRefused, kFormatBinary},
      {"an Intel HEX record, then blanks", ":00000001FF", ' ', Recognition::kRecognized,
       kFormatIntelHex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = c.head + std::string(4 << 20, c.fill);
    const std::string path = Write("long.dat", content);
    fs.bytes_read = 0;
    const Recognition r = files.Recognize(path);
    ASSERT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.format, c.format);
    EXPECT_LT(fs.bytes_read, static_cast<std::int64_t>(content.size()));
  }
}

// A file of line ends keeps recognition reading: the progress window opens
// and its Cancel ends recognition; a load by name then loads nothing. A
// short file never shows the window.
TEST_F(FilesTest, RecognitionOfALongRunOfEmptyLinesCanBeCancelled) {
  const std::string blank = Write("blank.hex", std::string(200000, '\n') + ":00000001FF\n");
  Recognition r = files.Recognize(blank);  // read to its record when nobody cancels
  ASSERT_TRUE(r.Recognized());
  EXPECT_EQ(r.format, kFormatIntelHex);
  EXPECT_EQ(progress.opened, 1);
  EXPECT_FALSE(progress.IsOpen());

  progress.cancel_at_poll = progress.polls + 2;
  EXPECT_EQ(files.Recognize(blank).outcome, Recognition::kCancelled);
  EXPECT_FALSE(progress.IsOpen());

  buffer.FILLBUFFER(0x11);
  progress.cancel_at_poll = progress.polls + 1;
  EXPECT_EQ(files.LoadNamedFile(blank), kTransferCancelled);
  EXPECT_EQ(buffer.RBUFFER(0), 0x11);

  const int opened = progress.opened;
  r = files.Recognize(Write("short.hex", "\n\n:00000001FF\n"));
  ASSERT_TRUE(r.Recognized());
  EXPECT_EQ(progress.opened, opened);
}

// The file is read once: what was looked at first is not read again, so a
// pipe, which cannot be read from its start twice, is seen whole.
TEST_F(FilesTest, RecognitionReadsTheFileOnce) {
  const std::string hex = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";
  const std::string path = Write("once.hex", hex);
  fs.bytes_read = 0;
  const Recognition r = files.Recognize(path);
  ASSERT_TRUE(r.Recognized());
  EXPECT_EQ(r.format, kFormatIntelHex);
  EXPECT_EQ(fs.bytes_read, static_cast<std::int64_t>(hex.size()));
}

TEST_F(FilesTest, RecognitionByExtensionAndFailures) {
  Recognition r = files.Recognize(Path("missing.JeD"));  // never opened
  ASSERT_TRUE(r.Recognized());
  EXPECT_EQ(r.format, kFormatJedec);
  r = files.Recognize(Path("x.pof"));
  ASSERT_TRUE(r.Recognized());
  EXPECT_EQ(r.format, kFormatPof);
  EXPECT_EQ(files.Recognize(Path("missing.hex")).outcome, Recognition::kCannotOpen);
  EXPECT_EQ(files.Recognize(dir.path()).outcome, Recognition::kCannotOpen);  // a directory
}

}  // namespace
}  // namespace ks::test
