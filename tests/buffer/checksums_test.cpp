/*
 * Tests checksum calculation over the buffer. There are six registers: a byte sum, a little-endian
 * word sum, end-around-carry versions of both, and two CRC registers that start at 0 and append no
 * zero bits, using polynomials 0x1021 and 0x8005. Each result is checked against fixed table
 * values, against the bitwise `Reference` below, and against srec_cat when it is installed.
 * Per-lane results, the Sum/Neg./Suppl. forms and `ChecksumDialogModel` are tested too. The
 * fixture writes the bytes into `BufferState` with `Load`, then calls `ComputeChecksums` on an
 * inclusive address range.
 */
#include "buffer/checksums.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "support/buffer_rig.hpp"
#include "support/file_contents.hpp"
#include "support/recording_sinks.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// The registers written out bit by bit and byte by byte from their
// definitions, independently of the table-driven code under test.
ChecksumValues Reference(const std::vector<std::uint8_t>& d, std::size_t first, std::size_t last) {
  // Returned in the order byte, word, byte with carry, word with carry, 0x1021 register, 0x8005
  // register. `ChecksumValues` is indexed in that order by `kSumByte`, `kSumWord`, `kSumCCITT` and
  // `kSumXModem`.
  std::uint16_t byte = 0, word = 0, ccitt = 0, xmodem = 0;
  std::uint32_t byte_cy = 0, word_cy = 0;
  // Shifts the byte in most significant bit first and XORs the polynomial whenever a 1 falls out
  // of bit 15. No zero bits are appended afterwards, so a single byte 0x5A leaves the register at
  // 0x005A.
  auto shift = [](std::uint16_t& r, std::uint16_t poly, std::uint8_t b) {
    for (int i = 7; i >= 0; --i) {
      const unsigned carry = r >> 15;
      r = static_cast<std::uint16_t>((r << 1) | ((b >> i) & 1));
      if (carry) r ^= poly;
    }
  };
  // An empty or out-of-bounds range returns all six as 0. An empty lane passes `lane.size() - 1`,
  // which wraps around and also lands here.
  if (last >= first && last < d.size()) {
    bool have_low = false;
    std::uint8_t low = 0;
    for (std::size_t a = first; a <= last; ++a) {
      const std::uint8_t b = d[a];
      byte = static_cast<std::uint16_t>(byte + b);
      byte_cy += b;
      // End-around carry: an overflow past 0xFFFF is folded back as +1. For 258 bytes of FF the
      // total is 0x100FE, so the plain sum is 0x00FE and the carry sum is 0x00FF.
      if (byte_cy > 0xFFFF) byte_cy = byte_cy - 0x10000 + 1;
      if (have_low) {
        // Little-endian pairs counted from `first`. The earlier byte is the low half, and an
        // unpaired last byte never enters either word sum.
        const std::uint16_t w = static_cast<std::uint16_t>(low + 256 * b);
        word = static_cast<std::uint16_t>(word + w);
        word_cy += w;
        if (word_cy > 0xFFFF) word_cy = word_cy - 0x10000 + 1;
      } else {
        low = b;
      }
      have_low = !have_low;
      shift(ccitt, 0x1021, b);
      shift(xmodem, 0x8005, b);
    }
  }
  return {byte,  word,  static_cast<std::uint16_t>(byte_cy), static_cast<std::uint16_t>(word_cy),
          ccitt, xmodem};
}

class ChecksumTest : public ::testing::Test, public test::BufferRig {
 protected:
  void Load(const std::vector<std::uint8_t>& bytes) {
    // The size is set before any write, so every address written is inside the buffer.
    buf.SETBUFFSIZE(static_cast<std::int64_t>(bytes.size()));
    for (std::size_t a = 0; a < bytes.size(); ++a)
      buf.WBUFFER(static_cast<std::int32_t>(a), bytes[a]);
  }
};

// The string's bytes without its terminating zero.
std::vector<std::uint8_t> Text(const char* s) {
  return {s, s + std::char_traits<char>::length(s)};
}
std::vector<std::uint8_t> Ff(std::size_t n) {
  return std::vector<std::uint8_t>(n, 0xFF);
}

// One row of known results. The name is passed to `SCOPED_TRACE` so failures show which case
// failed.
struct CheckCase {
  const char* name;
  std::vector<std::uint8_t> data;
  // -1: not given by the check value table; the reference decides.
  std::array<int, kChecksumKinds> want;
};

TEST_F(ChecksumTest, KnownCheckValues) {
  // The six-FF row in numbers: the byte sum is 6·0xFF = 0x05FA. The plain word sum is three 0xFFFF
  // words, 0x2FFFD truncated to 0xFFFD. The carry sum stays 0xFFFF, because each 0x1FFFE folds to
  // 0xFFFF.
  const CheckCase cases[] = {
      {"123456789", Text("123456789"), {0x01DD, 0xD4D0, 0x01DD, 0xD4D0, 0xBEEF, 0xD52E}},
      {"six FF", Ff(6), {0x05FA, 0xFFFD, 0x05FA, 0xFFFF, -1, -1}},
      {"258 FF", Ff(258), {0x00FE, -1, 0x00FF, -1, -1, -1}},
      {"one byte 0x5A: CRCs hold the byte", {0x5A}, {0x5A, 0, 0x5A, 0, 0x5A, 0x5A}},
      {"all zero", std::vector<std::uint8_t>(64, 0), {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.data);
    const ChecksumValues got =
        ComputeChecksums(buf, 0, static_cast<std::int32_t>(c.data.size()) - 1);
    const ChecksumValues ref = Reference(c.data, 0, c.data.size() - 1);
    for (int k = 0; k < kChecksumKinds; ++k) {
      SCOPED_TRACE(kChecksumRowLabels[static_cast<std::size_t>(k)]);
      // Cases marked −1 are checked against `Reference` only.
      if (c.want[static_cast<std::size_t>(k)] >= 0) {
        EXPECT_EQ(got[static_cast<std::size_t>(k)], c.want[static_cast<std::size_t>(k)]);
      }
      // Every register must also match the bitwise reference, including those with a table value.
      EXPECT_EQ(got[static_cast<std::size_t>(k)], ref[static_cast<std::size_t>(k)]);
    }
  }
}

TEST_F(ChecksumTest, RangesAtOddAndEvenStartsAndEmptyRanges) {
  // Bytes 00 01 02 .. : pairs start at the range's first byte, even or odd.
  std::vector<std::uint8_t> d(48);
  // Fills with varied, non-repeating-looking byte values so that mispairing changes the word sums.
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Load(d);
  struct Range {
    std::int32_t start, end;
    // The word sums show that pairing starts at the range's own first byte. Range 1..4 pairs (1,2)
    // and (3,4), and the single byte 5..5 gives 0.
    int word;  // expected Word, -1 = reference only
  } ranges[] = {
      {0, 3, (d[0] + 256 * d[1] + d[2] + 256 * d[3]) & 0xFFFF},
      {1, 4, (d[1] + 256 * d[2] + d[3] + 256 * d[4]) & 0xFFFF},
      {1, 3, (d[1] + 256 * d[2]) & 0xFFFF},  // odd length: the last byte is unpaired
      {5, 5, 0},
      {0, 47, -1},
      {7, 40, -1},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.start) + ".." + std::to_string(r.end));
    const ChecksumValues got = ComputeChecksums(buf, r.start, r.end);
    EXPECT_EQ(got,
              Reference(d, static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end)));
    if (r.word >= 0) {
      EXPECT_EQ(got[kSumWord], r.word);
    }
  }
  // end < start: nothing is read, all six are 0.
  int reads = 0;
  // A read slot is a callback plus context pointer. This one counts each call through `reads` and
  // returns 0x55 for any address.
  ReadByteSlot counting{[](void* ctx, std::int32_t) -> std::uint8_t {
                          ++*static_cast<int*>(ctx);
                          return 0x55;
                        },
                        &reads};
  // `SetRBUFFER` returns the previous slot, which is put back at the end so later tests read the
  // loaded bytes.
  const ReadByteSlot old = buf.SetRBUFFER(counting);
  EXPECT_EQ(ComputeChecksums(buf, 10, 9), ChecksumValues{});
  EXPECT_EQ(reads, 0);
  // A substituted read slot without a block function sees every byte.
  ComputeChecksums(buf, 3, 12);
  // Range 3..12 is 10 bytes, so there is one callback per byte.
  EXPECT_EQ(reads, 10);
  buf.SetRBUFFER(old);
  // None of these calls may report through the rig's halt sink.
  EXPECT_TRUE(halt.messages.empty());
}

// Feeding in two pieces must give the same registers as one pass. A cut at 0 makes the first piece
// empty. Odd cuts such as 1 and 333 leave a word's low byte pending across the two `Feed` calls.
TEST_F(ChecksumTest, PiecesFedSeparatelyGiveTheSameRegisters) {
  std::mt19937 gen(7);
  std::vector<std::uint8_t> d(1001);
  for (auto& b : d) b = static_cast<std::uint8_t>(gen());
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{333}, std::size_t{1000}}) {
    SCOPED_TRACE(cut);
    ChecksumAccumulator acc;
    acc.Feed(d.data(), cut);
    acc.Feed(d.data() + cut, d.size() - cut);
    EXPECT_EQ(acc.Values(), Reference(d, 0, d.size() - 1));
  }
}

TEST_F(ChecksumTest, RandomDataAgreesWithTheReferenceOverBigRanges) {
  // Big enough for several read pieces and for the carries to wrap many times.
  std::mt19937 gen(2026);
  std::vector<std::uint8_t> d(300 * 1024 + 7);
  // OR-ing 0xC0 makes every byte at least 0xC0, so both carry sums overflow often.
  for (auto& b : d) b = static_cast<std::uint8_t>(gen() | 0xC0);  // high bytes: many carries
  Load(d);
  const std::int32_t last = static_cast<std::int32_t>(d.size()) - 1;
  EXPECT_EQ(ComputeChecksums(buf, 0, last), Reference(d, 0, d.size() - 1));
  // Starts at odd address 65535 and stops 3 bytes short of the end. This checks odd-start pairing
  // together with multi-piece reads.
  EXPECT_EQ(ComputeChecksums(buf, 65535, last - 3), Reference(d, 65535, d.size() - 4));
}

TEST_F(ChecksumTest, FormsOfAValue) {
  struct {
    std::uint16_t v, neg, suppl;
  } cases[] = {{0, 0xFFFF, 0}, {1, 0xFFFE, 0xFFFF}, {0x1234, 0xEDCB, 0xEDCC}, {0xFFFF, 0, 1}};
  // Neg. is the bitwise complement (v ^ 0xFFFF) and Suppl. the two's complement (0x10000 − v,
  // where 0 stays 0). For example, 0x1234 gives 0xEDCB and 0xEDCC.
  for (const auto& c : cases) {
    EXPECT_EQ(ChecksumInForm(c.v, kFormSum), c.v);
    EXPECT_EQ(ChecksumInForm(c.v, kFormNeg), c.neg);
    EXPECT_EQ(ChecksumInForm(c.v, kFormSuppl), c.suppl);
  }
  // `Hex4` gives four upper-case digits with leading zeros.
  EXPECT_EQ(Hex4(0xBEEF), "BEEF");
  EXPECT_EQ(Hex4(0x00A0), "00A0");
}

// SRecord's srec_cat as an independent implementation of both registers:
// "-crc16-big-endian ADDR -xmodem -no-augment" is the register with initial
// value 0 and no zero bits appended (polynomial 0x1021 by default, 0x8005
// with "-polynomial 0x8005"); it writes the register big-endian after the data.
TEST_F(ChecksumTest, CrcRegistersAgreeWithSrecCatOnRandomData) {
  // `command -v` exits non-zero when srec_cat is not on the path, and the test is then skipped
  // instead of failing.
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat is not installed";
  test::TempFolder dir("ks-crc");
  std::mt19937 gen(99);
  for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{1000}, std::size_t{70000}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> d(size);
    for (auto& b : d) b = static_cast<std::uint8_t>(gen());
    const std::string in = dir.File("in.bin");
    test::WriteBytes(in, std::string(d.begin(), d.end()));
    Load(d);
    const ChecksumValues got = ComputeChecksums(buf, 0, static_cast<std::int32_t>(size) - 1);
    struct {
      const char* poly;
      int kind;
    } regs[] = {{"", kSumCCITT}, {"-polynomial 0x8005", kSumXModem}};
    for (const auto& r : regs) {
      const std::string out = dir.File("out.bin");
      // The CRC address is `size`, so srec_cat appends the two register bytes right after the
      // data. The output file must therefore be `size + 2` bytes long.
      const std::string cmd = "srec_cat " + in + " -binary -crc16-big-endian " +
                              std::to_string(size) + " -xmodem -no-augment " + r.poly + " -o " +
                              out + " -binary";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      std::ifstream f(out, std::ios::binary);
      std::vector<char> all((std::istreambuf_iterator<char>(f)), {});
      ASSERT_EQ(all.size(), size + 2);
      // Big-endian: the byte at `size` is the high half of the register.
      const unsigned want = static_cast<unsigned>(static_cast<std::uint8_t>(all[size])) << 8 |
                            static_cast<std::uint8_t>(all[size + 1]);
      EXPECT_EQ(got[static_cast<std::size_t>(r.kind)], want) << cmd;
    }
  }
}

// Per-lane checksums against SRecord: "-split L k" keeps the bytes at
// addresses k mod L, packed; "-checksum-positive-little-endian A 2 W" sums
// them as bytes (W 1) or as little-endian words (W 2). The CRCs and the
// end-around-carry sums of each part come from the bitwise reference.
TEST_F(ChecksumTest, LaneChecksumsAgreeWithSrecCatSplitting) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat is not installed";
  test::TempFolder dir("ks-lanes");
  std::mt19937 gen(7);
  struct Case {
    std::size_t size;
    int lanes;
  } cases[] = {{1, 2}, {2, 2}, {9, 2}, {70001, 2}, {3, 4}, {13, 4}, {131075, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.lanes) + " lanes");
    std::vector<std::uint8_t> d(c.size);
    for (auto& b : d) b = static_cast<std::uint8_t>(gen());
    const std::string in = dir.File("in.bin");
    // Each case overwrites the same input file with new random bytes.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    Load(d);
    ChecksumValues whole{};
    const std::vector<ChecksumValues> got =
        ComputeLaneChecksums(buf, 0, static_cast<std::int32_t>(c.size) - 1, c.lanes, &whole);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.lanes));
    EXPECT_EQ(whole, ComputeChecksums(buf, 0, static_cast<std::int32_t>(c.size) - 1));
    for (int k = 0; k < c.lanes; ++k) {
      SCOPED_TRACE("lane " + std::to_string(k));
      const std::string part = dir.File("part.bin");
      // Removing the old part file keeps a failed split from being read as the previous lane's
      // result.
      std::remove(part.c_str());
      const std::string split = "srec_cat " + in + " -binary -split " + std::to_string(c.lanes) +
                                " " + std::to_string(k) + " -o " + part + " -binary";
      ASSERT_EQ(std::system(split.c_str()), 0) << split;
      const std::vector<std::uint8_t> lane = test::ReadFile(part);
      // This counts the addresses below `size` that are ≡ k mod lanes. For 9 bytes in 2 lanes,
      // lane 1 gives (9 + 1 − 1) / 2 = 4, which is addresses 1, 3, 5 and 7.
      const std::size_t want_size =
          (c.size + static_cast<std::size_t>(c.lanes - k) - 1) / static_cast<std::size_t>(c.lanes);
      ASSERT_EQ(lane.size(), want_size);
      const ChecksumValues& v = got[static_cast<std::size_t>(k)];
      // An empty lane (1 byte in 2 lanes, lane 1) is compared with all zeros, since `Reference`
      // returns zeros for it.
      EXPECT_EQ(v, Reference(lane, 0, lane.size() - 1));
      // srec_cat's sums; the word sum only over whole pairs.
      for (int width : {1, 2}) {
        // Skips empty lanes, and skips the word sum for odd-length lanes, where srec_cat's word
        // sum would cover a part word that the register leaves out.
        if (lane.empty() || (width == 2 && lane.size() % 2 != 0)) continue;
        const std::string out = dir.File("sum.bin");
        const std::string sum = "srec_cat " + part + " -binary -checksum-positive-little-endian " +
                                std::to_string(lane.size()) + " 2 " + std::to_string(width) +
                                " -o " + out + " -binary";
        ASSERT_EQ(std::system(sum.c_str()), 0) << sum;
        const std::vector<std::uint8_t> all = test::ReadFile(out);
        ASSERT_EQ(all.size(), lane.size() + 2);
        // srec_cat writes these sums little-endian: low byte first.
        const unsigned want = all[lane.size()] | static_cast<unsigned>(all[lane.size() + 1]) << 8;
        EXPECT_EQ(v[width == 1 ? kSumByte : kSumWord], want) << sum;
      }
    }
  }
}

// Lanes follow buffer addresses, not the start of the range, and one lane
// or a lane count other than 2 or 4 is the whole range.
TEST_F(ChecksumTest, LanesFollowBufferAddresses) {
  std::vector<std::uint8_t> d(70000 + 7);
  std::mt19937 gen(3);
  for (auto& b : d) b = static_cast<std::uint8_t>(gen());
  Load(d);
  struct Case {
    std::int32_t start, end;
    int lanes;
  } cases[] = {{1, 10, 2}, {3, 69999 + 6, 4}, {5, 5, 4}, {6, 5, 2}, {2, 66000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " in " +
                 std::to_string(c.lanes));
    const auto got = ComputeLaneChecksums(buf, c.start, c.end, c.lanes);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.lanes));
    for (int k = 0; k < c.lanes; ++k) {
      std::vector<std::uint8_t> lane;
      for (std::int32_t a = c.start; a <= c.end; ++a)
        if (a % c.lanes == k) lane.push_back(d[static_cast<std::size_t>(a)]);
      EXPECT_EQ(got[static_cast<std::size_t>(k)],
                lane.empty() ? ChecksumValues{} : Reference(lane, 0, lane.size() - 1))
          << "lane " << k;
    }
  }
  // Lane counts 0, 1 and 3 each collapse to a single result equal to the whole range.
  for (int lanes : {0, 1, 3}) {
    const auto got = ComputeLaneChecksums(buf, 4, 900, lanes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], ComputeChecksums(buf, 4, 900));
  }
}

}  // namespace
}  // namespace ks

#include "buffer/checksum_dialog_model.hpp"

namespace ks {
namespace {

// `size_index` 0 inserts a word and 1 inserts a byte, judging by the case names. With a 32-byte
// buffer, a word at 31 would need byte 32 and is refused with `FocusInsert`. A word at 3 reaches
// byte 4 of range 4..9 and is refused with `Overlap`.
TEST_F(ChecksumTest, DialogInsertsOutsideTheRangeOnly) {
  Load(std::vector<std::uint8_t>(32, 0));  // a zero sum
  struct Case {
    const char* name;
    std::int32_t start, end, insert;
    int size_index;
    ChecksumDialogModel::InsertOutcome outcome;
  } cases[] = {
      {"word at the last byte does not fit", 0, 3, 31, 0,
       ChecksumDialogModel::InsertOutcome::FocusInsert},
      {"byte at the last byte", 0, 3, 31, 1, ChecksumDialogModel::InsertOutcome::Written},
      {"word just before the range overlaps", 4, 9, 3, 0,
       ChecksumDialogModel::InsertOutcome::Overlap},
      {"byte just before the range", 4, 9, 3, 1, ChecksumDialogModel::InsertOutcome::Written},
      {"inside the range", 4, 9, 9, 1, ChecksumDialogModel::InsertOutcome::Overlap},
      {"word just after the range", 4, 9, 10, 0, ChecksumDialogModel::InsertOutcome::Written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reloads zeros so an earlier write cannot make a later check pass.
    Load(std::vector<std::uint8_t>(32, 0));
    ChecksumDialogModel m;
    m.Open(buf);
    m.start = c.start;
    m.end = c.end;
    m.insert = c.insert;
    m.size_index = c.size_index;
    // With all bytes zero, every sum is 0, so the inserted value is 0xFFFF. A written case
    // therefore shows FF at the insert address.
    m.form = kFormNeg;  // FFFF for the zero sum
    messages.boxes.clear();
    messages.cursor_changes.clear();
    EXPECT_EQ(m.CalculateAndInsert(buf, messages, texts), c.outcome);
    const bool written = c.outcome == ChecksumDialogModel::InsertOutcome::Written;
    // The hourglass while it calculates (not over the refusal's box).
    const std::vector<bool> hourglass =
        written ? std::vector<bool>{true, false} : std::vector<bool>{};
    // Only a calculation that writes sets the busy cursor and clears it again (true then false). A
    // refused insert changes no cursor.
    EXPECT_EQ(messages.cursor_changes, hourglass);
    EXPECT_EQ(buf.RBUFFER(c.insert), written ? 0xFF : 0x00);
    if (c.outcome == ChecksumDialogModel::InsertOutcome::Overlap) {
      ASSERT_EQ(messages.boxes.size(), 1u);
      EXPECT_EQ(messages.boxes[0].text,
                "Address to insert checksum value must be outside checksum counting interval");
    } else {
      EXPECT_TRUE(messages.boxes.empty());
    }
    // Results become enabled only when the checksum was actually calculated and written.
    EXPECT_EQ(m.ResultsEnabled(), written);
  }
  // Suppl. of a zero sum inserted as a word writes 00 00.
  Load(std::vector<std::uint8_t>(32, 0));
  // The 5555 already there proves that Suppl. of 0 is written as two zero bytes rather than left
  // alone.
  buf.WBUFFERW(20, 0x5555);
  ChecksumDialogModel m;
  m.Open(buf);
  m.end = 9;
  m.insert = 20;
  m.form = kFormSuppl;
  ASSERT_EQ(m.CalculateAndInsert(buf, messages, texts),
            ChecksumDialogModel::InsertOutcome::Written);
  EXPECT_EQ(buf.RBUFFERW(20), 0);
  EXPECT_FALSE(buf.BUFFCHANGED);
}

TEST_F(ChecksumTest, DialogKeepsItsInputsAndWrapsTheSelection) {
  Load(std::vector<std::uint8_t>(64, 1));
  ChecksumDialogModel m;
  m.Open(buf);
  // `Open` defaults `end` to the last address (63 of 64 bytes), the kind to Byte and the form to
  // Sum.
  EXPECT_EQ(m.end, 63);
  EXPECT_EQ(m.kind, kSumByte);
  EXPECT_EQ(m.form, kFormSum);
  m.start = 2;
  m.end = 5;
  m.Calculate(buf);
  // Bytes 2..5 are four bytes of value 1, so the byte sum is 4.
  EXPECT_EQ(m.Result(kSumByte, kFormSum), 4);
  EXPECT_TRUE(m.ResultsEnabled());
  m.Move(ChecksumDialogModel::Arrow::Up);  // wraps to the last kind
  // Left from the first form wraps to the last form (Suppl.), just as Up wrapped the kind.
  m.Move(ChecksumDialogModel::Arrow::Left);
  EXPECT_EQ(m.kind, kSumXModem);
  EXPECT_EQ(m.form, kFormSuppl);
  m.Move(ChecksumDialogModel::Arrow::Down);
  m.Move(ChecksumDialogModel::Arrow::Right);
  EXPECT_EQ(m.kind, kSumByte);
  EXPECT_EQ(m.form, kFormSum);
  // Reopening keeps the inputs and clears the results.
  m.Open(buf);
  EXPECT_EQ(m.start, 2);
  EXPECT_EQ(m.end, 5);
  EXPECT_FALSE(m.ResultsEnabled());
  // All 18 fields read 0000, Neg. and Suppl. included.
  for (int k = 0; k < kChecksumKinds; ++k)
    for (int f = 0; f < kChecksumForms; ++f) EXPECT_EQ(m.Result(k, f), 0) << k << " " << f;
  // Values beyond the buffer are clamped before anything is read.
  m.end = 5000;
  // `Calculate` clamps `end` to 63 before reading. Bytes 2..63 are 62 ones, so the byte sum is 62.
  m.Calculate(buf);
  EXPECT_EQ(m.end, 63);
  EXPECT_EQ(m.Result(kSumByte, kFormSum), 62);
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(ChecksumTest, DialogGivesLaneResultsForWideSimulatorsOnly) {
  std::vector<std::uint8_t> d(16);
  // Byte a holds a + 1, so range 1..8 holds the values 2..9.
  for (std::size_t a = 0; a < d.size(); ++a) d[a] = static_cast<std::uint8_t>(a + 1);
  Load(d);
  struct Case {
    int lanes;
    int shown;
    // For 2 lanes, lane 0 takes addresses 2, 4, 6, 8, which hold 3, 5, 7, 9. For 4 lanes, lane 0
    // takes addresses 4 and 8, which hold 5 and 9. A single lane shows no lane results.
    std::vector<std::uint16_t> byte_sums;  // Sum of kind Byte per lane over 1..8
  } cases[] = {
      {1, 0, {}}, {2, 2, {3 + 5 + 7 + 9, 2 + 4 + 6 + 8}}, {4, 4, {5 + 9, 2 + 6, 3 + 7, 4 + 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lanes);
    ChecksumDialogModel m;
    // The lane count is set before `Open`, which is where the dialog picks it up in these cases.
    m.lanes = c.lanes;
    m.Open(buf);
    m.start = 1;
    m.end = 8;
    EXPECT_EQ(m.LanesShown(), c.shown);
    m.Calculate(buf);
    for (int k = 0; k < c.shown; ++k) {
      EXPECT_EQ(m.LaneResult(k, kSumByte, kFormSum), c.byte_sums[static_cast<std::size_t>(k)]);
      // The lane's Neg. form is its Sum XOR 0xFFFF.
      EXPECT_EQ(m.LaneResult(k, kSumByte, kFormNeg),
                static_cast<std::uint16_t>(c.byte_sums[static_cast<std::size_t>(k)] ^ 0xFFFF));
    }
    // Reopening clears them with the other results.
    m.Open(buf);
    EXPECT_EQ(m.LaneResult(0, kSumByte, kFormSum), 0);
  }
}

}  // namespace
}  // namespace ks
