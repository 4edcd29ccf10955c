// Motorola/Exormax, Tektronix, MOS Technology and ASCII Space edge cases.
#include <gtest/gtest.h>

#include "file_fixture.hpp"

namespace ks::test {
namespace {

// S-record of type `type` with `digits` address digits and a correct checksum.
std::string SRec(char type, std::uint32_t addr, int digits, const std::vector<std::uint8_t>& data) {
  // Builds the line as the type letter, a two-digit byte count, the address bytes, the data bytes
  // and a checksum, all in uppercase hex.
  char buf[16];
  // The count covers the address bytes, the data and the checksum byte itself. For SRec('1', 0x10,
  // 4, k4) that is 4 + 2 + 1 = 7, written as "07".
  const unsigned count = static_cast<unsigned>(data.size()) + static_cast<unsigned>(digits / 2) + 1;
  std::string s = std::string("S") + type;
  std::snprintf(buf, sizeof buf, "%02X", count);
  s += buf;
  // The checksum sums the count, address and data bytes, so the running sum starts at the count.
  unsigned sum = count;
  // Emits digits/2 address bytes with the most significant byte first, so 0x12345 with 8 digits
  // becomes 00 01 23 45.
  for (int i = digits / 2 - 1; i >= 0; --i) {
    const unsigned b = (addr >> (8 * i)) & 0xFF;
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
    sum += b;
  }
  for (auto b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
    sum += b;
  }
  // The one's complement of the low byte of the sum. For SRec('1', 0x10, 4, k4) the sum is 7 +
  // 0x00 + 0x10 + 0x11 + 0x22 + 0x33 + 0x44 = 0xC1, giving "3E". The same rule gives FC for
  // "S9030000FC".
  std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
  // CRLF matches what the savers write, so saved files can be compared with SRec output directly.
  return s + buf + "\r\n";
}
// The four bytes every successful case expects at its `at` address.
const std::vector<std::uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};

// One load scenario: the file text, its format, the expected result and what the user should see.
struct Case {
  const char* name;
  FileFormat format;
  std::string file;
  TransferResult result;
  std::int32_t at;                    // where k4 is expected; -1 nowhere
  std::vector<std::string> statuses;  // expected among the status lines
  // Compared with == against the whole inform list, so order and count matter too.
  std::vector<std::string> informs;   // exactly these informed texts
  // -1 turns NegativeOffsetOn off. Any other value is subtracted from record addresses: 0x210 -
  // 0x200 lands at 0x10, and Tektronix 0x1800 - 0x1000 lands at 0x800.
  std::int32_t negative_offset = -1;
};

TEST_F(FilesTest, TextFormatLoadCases) {
  const std::string bad_address = "Bad target loading address (Press any Key...)";
  const std::string range =
      "Target loading address out of supported buffer range (press any key...)";
  // Addresses that end up below zero after the offset bring up bad_address. Addresses at or above
  // 16 MiB, or with the top bit set, bring up range. In both cases the load still reports
  // kTransferDone.
  const std::vector<Case> cases = {
      // Motorola
      {"S1 between comment lines",
       kFormatMotorola,
       "header text\n" + SRec('1', 0x10, 4, k4) + "; note\nS9030000FC\n",
       kTransferDone,
       0x10,
       {"Loading data from disk to buffer - done"},
       {}},
      {"S0 with a wrong checksum is ignored",
       kFormatMotorola,
       "S00600004844521C\n" + SRec('1', 0x10, 4, k4),
       kTransferDone,
       0x10,
       {},
       {}},
      {"S1 with a wrong checksum",
       kFormatMotorola,
       SRec('1', 0x20, 4, k4) + "S107001011223344FF\n" + SRec('1', 0x30, 4, k4),
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"S3 above 64 KiB",
       kFormatMotorola,
       SRec('3', 0x12345, 8, k4),
       kTransferDone,
       0x12345,
       {},
       {}},
      {"S5 count is not compared",
       kFormatMotorola,
       SRec('1', 0x10, 4, k4) + "S5030009F3\n",
       kTransferDone,
       0x10,
       {},
       {}},
      {"S4 is an error line",
       kFormatMotorola,
       "S4030000FC\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"S3 at 16 MiB",
       kFormatMotorola,
       SRec('3', 0x1000000, 8, k4) + SRec('1', 0x10, 4, k4),
       kTransferDone,
       -1,
       {kNotAll},
       {range, kWait}},
      {"S3 negative address",
       kFormatMotorola,
       SRec('3', 0x80000000, 8, k4),
       kTransferDone,
       -1,
       {},
       {range}},
      {"negative offset below 0",
       kFormatMotorola,
       SRec('1', 0x100, 4, k4) + SRec('1', 0x300, 4, k4),
       kTransferDone,
       -1,
       {kNotAll},
       {bad_address, kWait},
       0x200},
      {"negative offset",
       kFormatMotorola,
       SRec('1', 0x210, 4, k4),
       kTransferDone,
       0x10,
       {},
       {},
       0x200},
      // Tektronix
      {"Tektronix record",
       kFormatTektronix,
       "/01000102FF1E\n/00000000\n",
       kTransferDone,
       -1,
       {"Loading data from disk to buffer - done"},
       {}},
      {"Tektronix short line",
       kFormatTektronix,
       "/0000\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"Tektronix lines after the end record",
       kFormatTektronix,
       "/00000000\n/01000102FF1E\n",
       kTransferDone,
       -1,
       {kNotAll},
       {kWait}},
      {"Tektronix wrong data checksum",
       kFormatTektronix,
       "/01000102FF1F\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"Tektronix negative offset",
       kFormatTektronix,
       "/1800040D1122334414\n",
       kTransferDone,
       0x800,
       {},
       {},
       0x1000},
      {"Tektronix below the offset",
       kFormatTektronix,
       "/0800040C1122334414\n/1800040D1122334414\n",
       kTransferDone,
       -1,
       {},
       {bad_address},
       0x1000},
      // MOS Technology
      {"MOS record then end",
       kFormatMos,
       ";04001011223344FF41\n;0000\n;04002011223344FF31\n",
       kTransferDone,
       0x10,
       {},
       {}},
      {"MOS plain-sum checksum",
       kFormatMos,
       ";0400101122334400BE\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"MOS line without semicolon",
       kFormatMos,
       "04001011223344FF41\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      // ASCII Space
      {"ASCII Space separators",
       kFormatAsciiSpace,
       "0100 11,22:33;44\n",
       kTransferDone,
       0x100,
       {},
       {}},
      {"ASCII Space address only",
       kFormatAsciiSpace,
       "0010\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"ASCII Space five address digits",
       kFormatAsciiSpace,
       "10000 12\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"ASCII Space line of 255 characters",
       kFormatAsciiSpace,
       "0010" + std::string(239, ' ') + " 11 22 33 44\n",
       kTransferDone,
       0x10,
       {},
       {}},
      {"ASCII Space line longer than 255 characters",
       kFormatAsciiSpace,
       "0010 11 22 33 44\n0100" + std::string(240, ' ') + " 55 66 77 88\n0200 11\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
      {"ASCII Space bad character fails the load",
       kFormatAsciiSpace,
       "0010 11 22 33 44\n0020 G5\n",
       kTransferFailed,
       -1,
       {kErrorLine},
       {kWait}},
  };
  // Each case starts from a buffer of 0xFF and from empty inform and progress lists, so no case
  // sees what an earlier one left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buffer.FILLBUFFER(0xFF);
    dialogs.informs.clear();
    progress.messages.clear();
    // Both option fields are set on every pass so a negative offset from one case cannot leak into
    // the next.
    options.NegativeOffsetOn = c.negative_offset >= 0;
    options.NegativeOffset = c.negative_offset;
    EXPECT_EQ(Load(Write("f.txt", c.file), c.format), c.result);
    if (c.at >= 0) {
      EXPECT_EQ(Bytes(c.at, 4), k4);
    }
    // This holds even for the "S1 with a wrong checksum" case, whose valid record at 0x20 comes
    // before the bad line. The first 0x40 bytes cover every address the cases at 0x10, 0x20 and
    // 0x30 touch.
    if (c.result == kTransferFailed) {  // the buffer is as it was
      EXPECT_EQ(Bytes(0, 0x40), std::vector<std::uint8_t>(0x40, 0xFF));
    }
    for (const auto& s : c.statuses) EXPECT_TRUE(StatusShown(s)) << s;
    EXPECT_EQ(dialogs.informs, c.informs);
    // The progress display must be closed as often as it was opened, on failed loads as well.
    EXPECT_EQ(progress.opened, progress.closed);
  }
  // Checked once after all cases: no case may raise a halt message.
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(FilesTest, TektronixRecordLoadsItsByte) {
  // Zero fill makes the loaded 0xFF byte at 0x100 stand out from untouched memory.
  buffer.FILLBUFFER(0x00);
  ASSERT_EQ(Load(Write("t.tek", "/01000102FF1E\n"), kFormatTektronix), kTransferDone);
  EXPECT_EQ(buffer.RBUFFER(0x100), 0xFF);
  EXPECT_EQ(buffer.RBUFFER(0xFF), 0x00);
  EXPECT_EQ(files.loaded.lowest, 0);
  EXPECT_EQ(files.loaded.highest, 0x100);

  // A record past the buffer (2048 bytes here) is cut and ends the load.
  ASSERT_EQ(Load(Write("p.tek", "/07FE04281122334414\n/00000000\n"), kFormatTektronix),
            kTransferDone);
  // The record asks for four bytes at 0x7FE. Only 0x7FE and 0x7FF fit in a 2048-byte buffer, so 11
  // and 22 are kept and the rest is dropped.
  EXPECT_EQ(Bytes(0x7FE, 2), (std::vector<std::uint8_t>{0x11, 0x22}));
  // The Tektronix load did not enlarge the buffer to take the cut bytes.
  EXPECT_EQ(buffer.CBSIZE, 2048);
  EXPECT_TRUE(StatusShown(kNotAll));
  EXPECT_EQ(dialogs.informs, (std::vector<std::string>{kWait}));
}

TEST_F(FilesTest, ExormaxSwapsWordsOnLoadAndSave) {
  Fill(0, {0x01, 0x02, 0x03, 0x04});
  // The end address is inclusive, so 0..2 is three bytes. An odd count is refused before any file
  // is created.
  EXPECT_EQ(files.SaveBufferToFile(Path("odd.mox"), kFormatExormax, 0, 2), kTransferFailed);
  EXPECT_EQ(dialogs.informs,
            (std::vector<std::string>{
                "Number of bytes to save by EXORMAX must be even. (Any key to continue)"}));
  EXPECT_FALSE(std::filesystem::exists(Path("odd.mox")));
  // 0..3 is four bytes. Each pair is written swapped, as the expected record shows.
  ASSERT_EQ(files.SaveBufferToFile(Path("e.mox"), kFormatExormax, 0, 3), kTransferDone);
  EXPECT_EQ(Read(Path("e.mox")), SRec('1', 0, 4, {0x02, 0x01, 0x04, 0x03}) + "S9030000FC\r\n");
  buffer.FILLBUFFER(0xFF);
  // Loading swaps the pairs back, so the original 1 2 3 4 returns.
  ASSERT_EQ(Load(Path("e.mox"), kFormatExormax), kTransferDone);
  EXPECT_EQ(Bytes(0, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // An odd start swaps the loaded bytes among themselves, from the start.
  buffer.FILLBUFFER(0xFF);
  // Pairs are formed from the record's first byte, not from even addresses. AA BB at 0x11 become
  // BB at 0x11 and AA at 0x12.
  ASSERT_EQ(Load(Write("o.mox", SRec('1', 0x11, 4, {0xAA, 0xBB})), kFormatExormax), kTransferDone);
  EXPECT_EQ(Bytes(0x10, 4), (std::vector<std::uint8_t>{0xFF, 0xBB, 0xAA, 0xFF}));
}

TEST_F(FilesTest, MotorolaSaveLayout) {
  std::vector<std::uint8_t> d(32);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
  Fill(0, std::vector<std::uint8_t>(d.begin(), d.begin() + 16));
  // Sixteen bytes fit one S1 record, whose count is 16 + 2 + 1 = 0x13.
  ASSERT_EQ(files.SaveBufferToFile(Path("a.mot"), kFormatMotorola, 0, 15), kTransferDone);
  const std::string a = Read(Path("a.mot"));
  EXPECT_EQ(a.substr(0, 4), "S113");
  EXPECT_EQ(
      a, SRec('1', 0, 4, std::vector<std::uint8_t>(d.begin(), d.begin() + 16)) + "S9030000FC\r\n");
  Fill(0x0FFF0, d);
  // Because the range ends above 0xFFFF, every record uses the 3-byte S2 address, including the
  // first at 0x0FFF0. The end record becomes S8. The 32 bytes split into two 16-byte records.
  ASSERT_EQ(files.SaveBufferToFile(Path("b.mot"), kFormatMotorola, 0x0FFF0, 0x1000F),
            kTransferDone);
  EXPECT_EQ(Read(Path("b.mot")),
            SRec('2', 0x0FFF0, 6, std::vector<std::uint8_t>(d.begin(), d.begin() + 16)) +
                SRec('2', 0x10000, 6, std::vector<std::uint8_t>(d.begin() + 16, d.end())) +
                "S804000000FB\r\n");
}

TEST_F(FilesTest, SixteenBitSaverLayoutsAndRangeLimit) {
  std::vector<std::uint8_t> d(0x12);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(0xA0 + i);
  Fill(0, d);
  // 0..0x11 is 18 bytes: one full line of 16 and a second line of 2, each led by a 4-digit
  // address.
  ASSERT_EQ(files.SaveBufferToFile(Path("a.asc"), kFormatAsciiSpace, 0, 0x11), kTransferDone);
  EXPECT_EQ(Read(Path("a.asc")),
            "0000 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\r\n0010 B0 B1\r\n");
  ASSERT_EQ(files.SaveBufferToFile(Path("a.tek"), kFormatTektronix, 0x10, 0x11), kTransferDone);
  EXPECT_EQ(Read(Path("a.tek")), "/00100203B0B117\r\n/00000000\r\n");
  ASSERT_EQ(files.SaveBufferToFile(Path("a.mos"), kFormatMos, 0x10, 0x11), kTransferDone);
  EXPECT_EQ(Read(Path("a.mos")), ";020010B0B1FE8C\r\n;0000\r\n");

  // These formats carry 16-bit addresses. An end of 0x10000 is out of range for all three, and
  // none of them may leave a file behind.
  Fill(0xFFF0, std::vector<std::uint8_t>(0x11, 0));
  for (FileFormat f : {kFormatTektronix, kFormatMos, kFormatAsciiSpace}) {
    dialogs.informs.clear();
    EXPECT_EQ(files.SaveBufferToFile(Path("r.txt"), f, 0xFFF0, 0x10000), kTransferFailed);
    EXPECT_EQ(dialogs.informs,
              (std::vector<std::string>{"Addresses out of range ( press any key... )"}));
    EXPECT_FALSE(std::filesystem::exists(Path("r.txt")));
  }
}

}  // namespace
}  // namespace ks::test
