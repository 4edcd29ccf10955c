// What the address-carrying loaders report as loaded, and how far the buffer
// lets them go: records out of address order, data up to the largest buffer,
// Exormax ranges from any start.
#include <gtest/gtest.h>

#include "file_fixture.hpp"

namespace ks::test {
namespace {

using ByteVec = std::vector<std::uint8_t>;
// Four data bytes whose sum is 0xAA, used by every record builder.
const ByteVec k4 = {0x11, 0x22, 0x33, 0x44};

// Uppercase hex, zero-padded to the given number of digits.
std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// Plain sum of the bytes; each record builder keeps only the bits its format uses.
unsigned Sum(const ByteVec& d) {
  unsigned s = 0;
  for (auto b : d) s += b;
  return s;
}

// One data record of each format at `addr` (16 bits, except Motorola S2/S3).
std::string IntelRec(std::uint32_t addr, const ByteVec& d, unsigned type = 0) {
  // Count, both address bytes, type and data are summed, and the record ends with the two's
  // complement of the low byte. For 0x200 and k4: 4+2+0+0+0xAA = 0xB0, giving 0x100-0xB0 = 0x50.
  const unsigned sum =
      static_cast<unsigned>(d.size()) + (addr >> 8 & 0xFF) + (addr & 0xFF) + type + Sum(d);
  std::string s =
      ":" + Hex(static_cast<unsigned>(d.size()), 2) + Hex(addr & 0xFFFF, 4) + Hex(type, 2);
  for (auto b : d) s += Hex(b, 2);
  return s + Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\r\n";
}
std::string IntelUpper(unsigned upper) {
  // A type 04 record whose two bytes set the upper 16 address bits, so IntelUpper(0xFF) moves the
  // following records to 0xFF0000 and up.
  return IntelRec(0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)}, 4);
}
std::string SRec(char type, std::uint32_t addr, const ByteVec& d) {
  // S1 carries a 16-bit address, S2 24 bits and S3 32 bits. The count covers address, data and
  // checksum, so S1 with four bytes gives 2+4+1 = 7. The checksum is the ones' complement of the
  // low byte of count, address bytes and data.
  const int digits = type == '1' ? 4 : type == '2' ? 6 : 8;
  const unsigned count = static_cast<unsigned>(d.size()) + static_cast<unsigned>(digits / 2) + 1;
  unsigned sum = count + Sum(d);
  for (int i = 0; i < digits / 2; ++i) sum += addr >> (8 * i) & 0xFF;
  std::string s = std::string("S") + type + Hex(count, 2) + Hex(addr, digits);
  for (auto b : d) s += Hex(b, 2);
  return s + Hex(~sum & 0xFF, 2) + "\r\n";
}
std::string TekRec(std::uint32_t addr, const ByteVec& d) {
  const std::string head = Hex(addr, 4) + Hex(static_cast<unsigned>(d.size()), 2);
  unsigned head_sum = 0, data_sum = 0;
  // The header checksum sums the six hex digits as numbers, not bytes: "020004" gives 0+2+0+0+0+4
  // = 6, shown as "06".
  for (char c : head) head_sum += static_cast<unsigned>(std::stoi(std::string(1, c), nullptr, 16));
  std::string s = "/" + head + Hex(head_sum & 0xFF, 2);
  for (auto b : d) {
    s += Hex(b, 2);
    // The data checksum likewise sums each byte's two nibbles.
    data_sum += (b >> 4) + (b & 0xF);
  }
  return s + Hex(data_sum & 0xFF, 2) + "\r\n";
}
std::string MosRec(std::uint32_t addr, const ByteVec& d) {
  const unsigned sum = static_cast<unsigned>(d.size()) + (addr >> 8) + (addr & 0xFF) + Sum(d);
  std::string s = ";" + Hex(static_cast<unsigned>(d.size()), 2) + Hex(addr, 4);
  for (auto b : d) s += Hex(b, 2);
  // The MOS checksum is four hex digits, the ones' complement of the 16-bit sum of count, address
  // bytes and data.
  return s + Hex(~sum & 0xFFFF, 4) + "\r\n";
}
std::string AsciiLine(std::uint32_t addr, const ByteVec& d) {
  // Four address digits, then the bytes separated by spaces, with no checksum.
  std::string s = Hex(addr, 4);
  for (auto b : d) s += " " + Hex(b, 2);
  return s + "\r\n";
}

TEST_F(FilesTest, RecordsOutOfAddressOrderReportTheHighestAddressWritten) {
  const ByteVec k2 = {0x55, 0x66};
  struct Case {
    FileFormat format;
    std::string file;  // 4 bytes at 0x200, then 2 bytes at 0x100
    std::int32_t lowest_shown;
  };
  const Case cases[] = {
      {kFormatIntelHex, IntelRec(0x200, k4) + IntelRec(0x100, k2) + ":00000001FF\r\n", 0x100},
      {kFormatMotorola, SRec('1', 0x200, k4) + SRec('1', 0x100, k2) + "S9030000FC\r\n", 0x100},
      {kFormatExormax, SRec('1', 0x200, k4) + SRec('1', 0x100, k2) + "S9030000FC\r\n", 0x100},
      {kFormatTektronix, TekRec(0x200, k4) + TekRec(0x100, k2) + "/00000000\r\n", 0},
      {kFormatMos, MosRec(0x200, k4) + MosRec(0x100, k2) + ";0000\r\n", 0x100},
      {kFormatAsciiSpace, AsciiLine(0x200, k4) + AsciiLine(0x100, k2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.format});
    buffer.FILLBUFFER(0xFF);
    ASSERT_EQ(Load(Write("d.txt", c.file), c.format), kTransferDone);
    // Six bytes load, and the highest address written is 0x203 from the first record, not the last
    // one read.
    EXPECT_EQ(files.state.highest, 0x203);
    EXPECT_EQ(files.loaded.size, -1);
    EXPECT_EQ(files.loaded.highest, 0x203);
    // Tektronix and ASCII-space files are expected to report 0 here, the other formats 0x100.
    EXPECT_EQ(files.loaded.lowest, c.lowest_shown);
    EXPECT_FALSE(files.state.incomplete);
  }
}

// A buffer of the largest size holds 0xFFFFF0 bytes: data up to its last byte
// load whole, one byte more is left out with the warning.
constexpr std::int32_t kLargest = 0xFFFFF0;

TEST_F(FilesTest, RecordsUpToTheLargestBufferLoadWhole) {
  struct Case {
    const char* name;
    FileFormat format;
    std::string file;  // k4 ending at the last byte, or one byte beyond
    bool beyond;
  };
  // 0xFF0000+0xFFEC is 0xFFFFEC, kLargest-4, so k4 fills up to the last byte at 0xFFFFEF. Starting
  // at 0xFFFFED pushes the fourth byte to 0xFFFFF0, just outside.
  const Case cases[] = {
      {"Intel HEX to the last byte", kFormatIntelHex,
       IntelUpper(0xFF) + IntelRec(0xFFEC, k4) + ":00000001FF\r\n", false},
      {"Intel HEX one byte beyond", kFormatIntelHex,
       IntelUpper(0xFF) + IntelRec(0xFFED, k4) + ":00000001FF\r\n", true},
      {"Motorola to the last byte", kFormatMotorola,
       SRec('2', kLargest - 4, k4) + "S804000000FB\r\n", false},
      {"Motorola one byte beyond", kFormatMotorola,
       SRec('2', kLargest - 3, k4) + "S804000000FB\r\n", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Buffers 1 to 4 are each used by one case, so every load starts on a fresh buffer.
    ASSERT_TRUE(buffer.SELECTBUFFER(++n));  // each case grows a buffer of its own
    progress.messages.clear();
    ASSERT_EQ(Load(Write("big.txt", c.file), c.format), kTransferDone);
    EXPECT_EQ(buffer.CBSIZE, kLargest);
    EXPECT_EQ(StatusShown(kNotAll), c.beyond);
    EXPECT_EQ(files.state.incomplete, c.beyond);
    if (c.beyond) {
      // Only the three bytes inside the buffer are kept; the fourth is left out.
      EXPECT_EQ(Bytes(kLargest - 3, 3), (ByteVec{0x11, 0x22, 0x33}));
    } else {
      EXPECT_EQ(Bytes(kLargest - 4, 4), k4);
    }
  }
  // Going past the end only warns; nothing halts the load.
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(FilesTest, BinaryFileOfTheLargestBufferSizeLoadsWhole) {
  // Sparse, with its last byte marked.
  const std::string path = Write("full.bin", "");
  // resize_file extends the empty file with zero bytes, and only its last byte is then set.
  std::filesystem::resize_file(path, kLargest);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(kLargest - 1);
    f.put('\x5A');
  }
  ASSERT_EQ(Load(path, kFormatBinary), kTransferDone);
  EXPECT_EQ(buffer.CBSIZE, kLargest);
  EXPECT_EQ(buffer.RBUFFER(kLargest - 1), 0x5A);
  // The byte before the last comes from the zero fill of the file.
  EXPECT_EQ(buffer.RBUFFER(kLargest - 2), 0x00);
  EXPECT_FALSE(StatusShown(kNotAll));
  EXPECT_TRUE(StatusShown("Loading data from disk to buffer - done"));
  EXPECT_FALSE(files.state.incomplete);
}

TEST_F(FilesTest, ExormaxRangesRoundTripFromAnyStart) {
  ByteVec data(0x2100);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(0xA0 + i + i / 251);
  // The last two cross the loader's 4096-byte swap runs, from an odd and an
  // even start.
  const std::pair<std::int32_t, std::int32_t> ranges[] = {
      {0, 3},       {1, 4},       {3, 0x24},   {0x11, 0x30},
      {0x21, 0x50}, {0x10, 0x2F}, {7, 0x2004}, {0x100, 0x20EF}};
  for (const auto& [first, last] : ranges) {
    SCOPED_TRACE(first);
    buffer.FILLBUFFER(0xFF);
    Fill(0, data);
    ASSERT_EQ(files.SaveBufferToFile(Path("r.mox"), kFormatExormax, first, last), kTransferDone);
    buffer.FILLBUFFER(0xFF);
    ASSERT_EQ(Load(Path("r.mox"), kFormatExormax), kTransferDone);
    // The count is inclusive: {7, 0x2004} gives 0x1FFE bytes.
    const std::int32_t n = last - first + 1;
    EXPECT_EQ(Bytes(first, n), ByteVec(data.begin() + first, data.begin() + first + n));
    if (first > 0) {
      // The bytes just before and just after the range stay 0xFF, so only the saved range came
      // back.
      EXPECT_EQ(buffer.RBUFFER(first - 1), 0xFF);
    }
    EXPECT_EQ(buffer.RBUFFER(last + 1), 0xFF);
  }
}

}  // namespace
}  // namespace ks::test
