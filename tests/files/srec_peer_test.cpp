// Round trips against SRecord's srec_cat as an independent implementation of
// the text formats: its files load into the same bytes here, and the files
// written here read back through it into the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "file_fixture.hpp"

namespace ks::test {
namespace {

bool HaveSrecCat() {
  return std::system("command -v srec_cat >/dev/null 2>&1") == 0;
}

struct Image {
  std::int32_t at;
  std::size_t size;
};

struct Peer {
  const char* name;
  FileFormat format;
  const char* srec_out;  // srec_cat output options
  const char* srec_in;   // srec_cat input options for our files
  std::vector<Image> images;
};

class SrecPeerTest : public FilesTest {
 protected:
  void SetUp() override {
    if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat is not installed";
  }
  std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(gen());
    return v;
  }
  void Run(const std::string& cmd) { ASSERT_EQ(std::system((cmd + " 2>&1").c_str()), 0) << cmd; }
  void FreshBuffer(FileFormat f) {
    buffer.FILLBUFFER(0xFF);
    // The 16-bit formats never grow the buffer: give them their address space.
    if (f == kFormatTektronix || f == kFormatMos) buffer.SETBUFFSIZE(0x10000);
    buffer.FILLBUFFER(0xFF);
    buffer.BSIZE = buffer.CBSIZE;
  }
};

const std::vector<Peer> kPeers = {
    {"Intel HEX",
     kFormatIntelHex,
     "-intel",
     "-intel",
     {{0, 1024}, {0x8000, 70 * 1024}, {0x20000, 300 * 1024}}},
    {"Intel HEX 16 per record", kFormatIntelHex, "-intel -obs=16", "-intel", {{0xFFF0, 100}}},
    {"Motorola S19",
     kFormatMotorola,
     "-motorola -address-length=2",
     "-motorola",
     {{0, 1000}, {0x100, 0xFE00}}},
    {"Motorola S28",
     kFormatMotorola,
     "-motorola -address-length=3",
     "-motorola",
     {{0x1234, 200 * 1024}}},
    {"Motorola S37",
     kFormatMotorola,
     "-motorola -address-length=4",
     "-motorola",
     {{0x30001, 90 * 1024}}},
    {"Tektronix", kFormatTektronix, "-tektronix", "-tektronix", {{0, 1024}, {0x1000, 0xF000}}},
};

TEST_F(SrecPeerTest, FilesWrittenBySrecCatLoadIntoTheSameBytes) {
  unsigned seed = 1;
  for (const auto& p : kPeers) {
    for (const auto& img : p.images) {
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(img.at) + " size " +
                   std::to_string(img.size));
      const auto data = Random(img.size, seed++);
      const std::string bin = Write("img.bin", data), text = Path("peer.txt");
      Run("srec_cat " + bin + " -binary -offset " + std::to_string(img.at) + " -o " + text + " " +
          p.srec_out);
      FreshBuffer(p.format);
      const Recognition recognised = files.Recognize(text);
      ASSERT_TRUE(recognised.Recognized());
      EXPECT_EQ(recognised.format, p.format);
      ASSERT_EQ(Load(text, p.format), kTransferDone);
      EXPECT_TRUE(dialogs.informs.empty());
      EXPECT_EQ(Bytes(img.at, static_cast<std::int32_t>(img.size)), data);
      if (img.at > 0) {
        EXPECT_EQ(buffer.RBUFFER(img.at - 1), 0xFF);
      }
    }
  }
}

// srec_cat writes the start address as a type 05 record (linear), a type 03
// record (segmented), or in the end record (16-bit files): each loads whole
// and the start address is kept for the log.
TEST_F(SrecPeerTest, StartAddressRecordsLoadWhole) {
  struct Case {
    const char* options;
    const char* start;  // as the log shows it; empty: none
  };
  const Case cases[] = {
      {"-intel", "00012345h"},
      {"-intel -address-length=3", "0001:2345"},
      {"-intel -address-length=2", ""},
  };
  const auto data = Random(300, 7);
  const std::string bin = Write("img.bin", data), text = Path("start.hex");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Run("srec_cat " + bin + " -binary -offset 0x100 -execution-start-address=0x12345 -o " + text +
        " " + c.options);
    FreshBuffer(kFormatIntelHex);
    const Recognition recognised = files.Recognize(text);
    ASSERT_TRUE(recognised.Recognized());
    EXPECT_EQ(recognised.format, kFormatIntelHex);
    ASSERT_EQ(Load(text, kFormatIntelHex), kTransferDone);
    EXPECT_TRUE(dialogs.informs.empty());
    EXPECT_FALSE(files.state.incomplete);
    EXPECT_EQ(files.state.start_address, c.start);
    EXPECT_EQ(Bytes(0x100, 300), data);
  }
}

TEST_F(SrecPeerTest, FilesWrittenHereReadBackThroughSrecCat) {
  unsigned seed = 100;
  for (const auto& p : kPeers) {
    for (const auto& img : p.images) {
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(img.at) + " size " +
                   std::to_string(img.size));
      const auto data = Random(img.size, seed++);
      FreshBuffer(p.format);
      Fill(img.at, data);
      const std::string ours = Path("ours.txt"), back = Path("back.bin");
      const auto last = static_cast<std::int32_t>(img.at + img.size - 1);
      ASSERT_EQ(files.SaveBufferToFile(ours, p.format, img.at, last), kTransferDone);
      Run("srec_cat " + ours + " " + p.srec_in + " -offset -" + std::to_string(img.at) + " -o " +
          back + " -binary");
      const std::string got = Read(back);
      EXPECT_EQ(got, std::string(data.begin(), data.end()));
      std::filesystem::remove(ours);
    }
  }
}

// The MOS Technology checksum of this program is the one's complement of the
// 16-bit sum and its end line is ";0000"; srec_cat writes the plain sum and a
// longer end record. Both sides agree on the record layout: srec_cat reads the
// data records written here when told to ignore checksums, and rejects their
// checksums otherwise.
TEST_F(SrecPeerTest, MosTechnologyRecordsMatchSrecCatLayout) {
  const auto data = Random(5000, 7);
  FreshBuffer(kFormatMos);
  Fill(0x2000, data);
  const std::string ours = Path("ours.mos"), body = Path("body.mos"), back = Path("back.bin");
  ASSERT_EQ(files.SaveBufferToFile(ours, kFormatMos, 0x2000, 0x2000 + 4999), kTransferDone);
  std::string text = Read(ours);
  ASSERT_EQ(text.substr(text.size() - 7), ";0000\r\n");
  Write("body.mos", text.substr(0, text.size() - 7));
  Run("srec_cat -ignore-checksums " + body + " -mos_tech -offset -0x2000 -o " + back + " -binary");
  EXPECT_EQ(Read(back), std::string(data.begin(), data.end()));
  EXPECT_NE(
      std::system(("srec_cat " + body + " -mos_tech -o /dev/null -binary 2>/dev/null").c_str()), 0);

  // A srec_cat file is a MOS Technology file with "wrong" checksums here.
  const std::string bin = Write("img.bin", data), peer = Path("peer.mos");
  Run("srec_cat " + bin + " -binary -o " + peer + " -mos_tech");
  EXPECT_EQ(Load(peer, kFormatMos), kTransferFailed);
  EXPECT_TRUE(StatusShown(kErrorLine));
}

TEST_F(FilesTest, ExormaxAndAsciiSpaceRoundTripThroughOwnLoaderAndSaver) {
  std::mt19937 gen(5);
  std::vector<std::uint8_t> data(3000);
  for (auto& b : data) b = static_cast<std::uint8_t>(gen());
  buffer.SETBUFFSIZE(0x10000);
  buffer.BSIZE = buffer.CBSIZE;
  for (FileFormat f : {kFormatExormax, kFormatAsciiSpace, kFormatMotorola, kFormatTektronix,
                       kFormatMos, kFormatIntelHex}) {
    SCOPED_TRACE(int{f});
    Fill(0x1002, data);
    ASSERT_EQ(files.SaveBufferToFile(Path("rt.txt"), f, 0x1002, 0x1002 + 2999), kTransferDone);
    buffer.FILLBUFFER(0xFF);
    ASSERT_EQ(Load(Path("rt.txt"), f), kTransferDone);
    EXPECT_EQ(Bytes(0x1002, 3000), data);
    EXPECT_EQ(buffer.RBUFFER(0x1001), 0xFF);
    EXPECT_EQ(buffer.RBUFFER(0x1002 + 3000), 0xFF);
  }
}

}  // namespace
}  // namespace ks::test
