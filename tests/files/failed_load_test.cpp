// A load that fails part-way leaves the buffer, its change mark and the
// record of the current file exactly as they were: the next download must
// not send a mix of the old image and the start of a damaged file.
#include <gtest/gtest.h>

#include "file_fixture.hpp"
#include "files/load_save_commands.hpp"

namespace ks::test {
namespace {

class FailedLoadTest : public FilesTest {
 protected:
  // The image a good file leaves, with an edit on top of it.
  void LoadGoodImage() {
    const std::string good = Write("good.hex", ":040010001122334442\n:00000001FF\n");
    ASSERT_EQ(files.LoadNamedFile(good), kTransferDone);
    buffer.WBUFFER(0x20, 0x5A);
    buffer.BUFFCHANGED = true;
    before_bytes = Bytes(0, buffer.CBSIZE);
    before_size = buffer.CBSIZE;
    before_file = files.current;
    before_range = files.loaded;
  }
  void ExpectNothingChanged() {
    EXPECT_EQ(buffer.CBSIZE, before_size);
    EXPECT_TRUE(Bytes(0, buffer.CBSIZE) == before_bytes);
    EXPECT_TRUE(buffer.BUFFCHANGED);
    EXPECT_EQ(files.current.name, before_file.name);
    EXPECT_EQ(files.current.format, before_file.format);
    EXPECT_EQ(files.current.start, before_file.start);
    EXPECT_EQ(files.current.end, before_file.end);
    EXPECT_EQ(files.current.date, before_file.date);
    EXPECT_EQ(files.current.buffer_file_name, before_file.buffer_file_name);
    EXPECT_EQ(files.loaded.size, before_range.size);
    EXPECT_EQ(files.loaded.lowest, before_range.lowest);
    EXPECT_EQ(files.loaded.highest, before_range.highest);
  }

  bool Logged(const std::string& text) const {
    for (const auto& l : log.lines)
      if (l.text == text) return true;
    return false;
  }

  std::vector<std::uint8_t> before_bytes;
  std::int32_t before_size = 0;
  CurrentFileInfo before_file;
  LoadedRange before_range;
};

TEST_F(FailedLoadTest, ALoadThatFailsPartWayChangesNothing) {
  struct Case {
    const char* name;
    std::string content;
    FileFormat format;
  };
  // Each places data (at addresses that make the buffer grow, too) before
  // the line that fails it.
  const std::vector<Case> cases = {
      {"Intel HEX cut inside a record",
       ":020000040001F9\n:04000000A1A2A3A472\n:040010001122334442\n:04002000B1B2", kFormatIntelHex},
      {"Intel HEX, a bad record in the middle",
       ":04000000A1A2A3A472\n:0400100011223344FF\n:00000001FF\n", kFormatIntelHex},
      {"Motorola cut inside a record", "S20801000001020304EC\nS1070010112233", kFormatMotorola},
      {"Tektronix, a bad record", "/01000102FF1E\n/0110010300\n", kFormatTektronix},
      {"MOS Technology, a bad record", ";01000001FFFD\n;0100100100\n", kFormatMos},
      {"ASCII Space, a bad record", "0000 A1 A2\n0010 XYZ\n", kFormatAsciiSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadGoodImage();
    // Named (recognised, then loaded), and as a reload with its format.
    const std::string bad = Write("bad.txt", c.content);
    EXPECT_EQ(files.LoadFileIntoBuffer(bad, c.format, 0, buffer.BSIZE - 1), kTransferFailed);
    ExpectNothingChanged();
    EXPECT_FALSE(files.state.error_reason.empty());
  }
}

// The reload that watch mode and the Reload command run, over a file that
// was cut while being written, or that a build left unreadable part-way.
TEST_F(FailedLoadTest, AFailedReloadOfTheCurrentFileChangesNothing) {
  LoadGoodImage();
  const std::string path = before_file.name;
  // Half-written: a record cut short after a good one.
  Write("good.hex", ":04000000A1A2A3A472\n:0400100011");
  EXPECT_EQ(files.ReloadCurrentFile(), kTransferFailed);
  ExpectNothingChanged();
  EXPECT_TRUE(Logged("File loading error! File not loaded."));
  EXPECT_TRUE(Logged("line 2: the count says 4 bytes, the record holds 0"));

  // A read error part-way through a binary file.
  LoadGoodImage();
  Write("good.hex", std::string(10000, '\x55'));
  files.current.format = kFormatBinary;
  before_file.format = kFormatBinary;
  fs.fail_read_after = 3000;
  EXPECT_EQ(files.ReloadCurrentFile(), kTransferFailed);
  ExpectNothingChanged();
  fs.fail_read_after = -1;
}

// A file refused by recognition, or one that is not there, loads nothing and
// keeps the record of the file that is in the buffer.
TEST_F(FailedLoadTest, ARefusedOrMissingFileByNameChangesNothing) {
  LoadGoodImage();
  const std::string refused = Write("readme.hex", ":0400100011223344FF\n");
  EXPECT_EQ(files.LoadNamedFile(refused), kTransferFailed);
  ExpectNothingChanged();
  EXPECT_TRUE(Logged("Not a valid IntelHEX file: line 1: checksum FF, expected 42"));
  EXPECT_EQ(files.LoadNamedFile(Path("not-there.hex")), kTransferFailed);
  ExpectNothingChanged();
}

}  // namespace
}  // namespace ks::test
