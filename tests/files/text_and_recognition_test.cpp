// Line reading shared by the text loaders, and automatic format recognition.
#include <gtest/gtest.h>

#include "file_fixture.hpp"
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
      {"Intel HEX after empty lines", "\r\n\n:10000000000102030405060708090A0B0C0D0E0F78\r\n",
       kFormatIntelHex},
      {"Intel HEX end record", ":00000001FF\n", kFormatIntelHex},
      {"Intel HEX with a wrong checksum", ":10000000000102030405060708090A0B0C0D0E0F77\n",
       kFormatBinary},
      {"Tektronix", "/01000102FF1E\n", kFormatTektronix},
      {"Tektronix end record", "/00000000\n", kFormatTektronix},
      {"S1 record (also Exormax) is Motorola", "S107000001020304EE\n", kFormatMotorola},
      {"S0 header", "S00600004844521B\n", kFormatMotorola},
      {"MOS Technology", ";01000001FFFD\n", kFormatMos},
      {"MOS end record first is not MOS", ";0000\n", kFormatBinary},
      {"ASCII Space", "1000 12,34:56;78\n", kFormatAsciiSpace},
      {"ASCII Space address only", "1000\n", kFormatBinary},
      {"text", "hello world\n", kFormatBinary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileFormat f = kFormatExormax;
    ASSERT_TRUE(files.RecognizeFileFormat(Write("r.dat", c.content), f));
    EXPECT_EQ(f, c.format);
  }
}

// A first line longer than any record is looked at as far as the reader keeps
// it; the rest of the file is not read in search of its end.
TEST_F(FilesTest, RecognitionStopsInAFileWithoutLineEnds) {
  struct Case {
    const char* name;
    std::string head;  // followed by 4 MiB without a line end
    char fill;
    FileFormat format;
  };
  const Case cases[] = {
      {"zero bytes", "", '\0', kFormatBinary},
      {"text", "", 'A', kFormatBinary},
      {"an Intel HEX record, then blanks", ":00000001FF", ' ', kFormatIntelHex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = c.head + std::string(4 << 20, c.fill);
    const std::string path = Write("long.dat", content);
    fs.bytes_read = 0;
    FileFormat f = kFormatExormax;
    ASSERT_TRUE(files.RecognizeFileFormat(path, f));
    EXPECT_EQ(f, c.format);
    EXPECT_LT(fs.bytes_read, static_cast<std::int64_t>(content.size()));
  }
}

// A file of line ends keeps recognition reading: the progress window opens
// and its Cancel ends recognition; a load by name then loads nothing. A
// short file never shows the window.
TEST_F(FilesTest, RecognitionOfALongRunOfEmptyLinesCanBeCancelled) {
  const std::string blank = Write("blank.hex", std::string(200000, '\n') + ":00000001FF\n");
  FileFormat f = kFormatBinary;
  ASSERT_TRUE(files.RecognizeFileFormat(blank, f));  // read to its record when nobody cancels
  EXPECT_EQ(f, kFormatIntelHex);
  EXPECT_EQ(progress.opened, 1);
  EXPECT_FALSE(progress.IsOpen());

  progress.cancel_at_poll = progress.polls + 2;
  EXPECT_FALSE(files.RecognizeFileFormat(blank, f));
  EXPECT_TRUE(files.RecognitionCancelled());
  EXPECT_FALSE(progress.IsOpen());

  buffer.FILLBUFFER(0x11);
  progress.cancel_at_poll = progress.polls + 1;
  EXPECT_EQ(files.LoadNamedFile(blank), kTransferCancelled);
  EXPECT_EQ(buffer.RBUFFER(0), 0x11);

  const int opened = progress.opened;
  ASSERT_TRUE(files.RecognizeFileFormat(Write("short.hex", "\n\n:00000001FF\n"), f));
  EXPECT_EQ(progress.opened, opened);
  EXPECT_FALSE(files.RecognitionCancelled());
}

TEST_F(FilesTest, RecognitionByExtensionAndFailures) {
  FileFormat f = kFormatBinary;
  EXPECT_TRUE(files.RecognizeFileFormat(Path("missing.JeD"), f));  // never opened
  EXPECT_EQ(f, kFormatJedec);
  EXPECT_TRUE(files.RecognizeFileFormat(Path("x.pof"), f));
  EXPECT_EQ(f, kFormatPof);
  EXPECT_FALSE(files.RecognizeFileFormat(Path("missing.hex"), f));
  EXPECT_FALSE(files.RecognizeFileFormat(dir.path(), f));  // a directory
}

}  // namespace
}  // namespace ks::test
