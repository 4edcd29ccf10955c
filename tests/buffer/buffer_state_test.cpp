/*
 * Checks BufferState's numbered buffers, 1 to 4, of which one is current. Each grows in steps of
 * 16 bytes up to 0xFFFFF0 and never shrinks. Byte, word and view-sized accessors report any
 * address outside the buffer to the halt sink with a detailed message. Further tests cover
 * simulator activation, copies, swaps, fills, the cached device sum, the replaceable read and
 * write slots, and block access. The rig's halt sink records halts instead of stopping, so a test
 * can go on and compare the message. BUFFERR carries the last error, and reading it resets it to
 * kBuffOk.
 */
#include "buffer/buffer_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "support/buffer_rig.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

class BufferTest : public ::testing::Test, public test::BufferRig {
 protected:
  // Current buffer holding exactly `bytes`, padded to 16 with 0xFF.
  void Load(std::initializer_list<std::uint8_t> bytes) {
    buf.SETBUFFSIZE(static_cast<std::int64_t>(bytes.size()));
    std::int32_t a = 0;
    for (auto b : bytes) buf.WBUFFER(a++, b);
  }
  std::vector<std::uint8_t> Bytes(std::int32_t n) {
    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < n; ++i) out.push_back(buf.RBUFFER(i));
    return out;
  }
};

// Before INITBUFFER there is no storage, buffer 1 is current and the view is x8. INITBUFFER gives
// 2048 bytes of 0xFF with BSTART..BEND covering them, and BSIZE 0 because no simulator is active.
TEST_F(BufferTest, StartsEmptyAndInitAllocates2048BlankBytes) {
  EXPECT_EQ(buf.CBSIZE, 0);
  EXPECT_EQ(buf.CURRBUFFER(), 1);
  EXPECT_EQ(buf.CURRVIEW, kViewX8);
  ASSERT_TRUE(buf.INITBUFFER("kestrosim"));
  EXPECT_EQ(buf.CBSIZE, 2048);
  EXPECT_EQ(buf.BSTART, 0);
  EXPECT_EQ(buf.BEND, 2047);
  EXPECT_EQ(buf.BSIZE, 0);
  EXPECT_EQ(buf.RBUFFER(0), 0xFF);
  EXPECT_EQ(buf.RBUFFER(2047), 0xFF);
  EXPECT_TRUE(halt.messages.empty());
}

// An allocation limit below 2048 makes INITBUFFER fail; the fatal box takes its caption from the
// name passed in.
TEST_F(BufferTest, InitFailureShowsFatalBox) {
  buf.SetAllocationLimit(1024);
  EXPECT_FALSE(buf.INITBUFFER("kestrosim"));
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].caption, "kestrosim");
  EXPECT_EQ(messages.boxes[0].text, "Fattal error by attempt to create buffer in memory.");
}

struct HaltCase {
  const char* name;
  std::function<void(BufferState&)> call;
  std::int32_t addr;
  const char* label;
};

// RBUFFERW and WBUFFERW at 31 need byte 32 as well, so they halt and report 31, the word's own
// address. Each message names the accessor in PROC.
TEST_F(BufferTest, AccessorsHaltOutsideTheBufferWithTheExactMessage) {
  buf.SETBUFFSIZE(32);  // bytes 0..31
  const HaltCase cases[] = {
      {"read past end", [](BufferState& b) { b.RBUFFER(32); }, 32, "RBUFFER"},
      {"read negative", [](BufferState& b) { b.RBUFFER(-1); }, -1, "RBUFFER"},
      {"word whose high byte is out", [](BufferState& b) { b.RBUFFERW(31); }, 31, "RBUFFERW"},
      {"write past end", [](BufferState& b) { b.WBUFFER(32, 1); }, 32, "WBUFFER"},
      {"word write, high byte out", [](BufferState& b) { b.WBUFFERW(31, 0x1234); }, 31, "WBUFFERW"},
      {"word write negative", [](BufferState& b) { b.WBUFFERW(-1, 0x1234); }, -1, "WBUFFERW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halt.messages.clear();
    c.call(buf);
    ASSERT_EQ(halt.messages.size(), 1u);
    EXPECT_EQ(halt.messages[0], buf.IndexHaltMessage(c.addr, c.label));
  }
  // A word write whose low byte fits must not touch that byte either.
  EXPECT_EQ(buf.RBUFFER(31), 0xFF);

  buf.BSTART = 0;
  buf.BEND = 0x1F;
  buf.BSIZE = 0x20;
  // The address is printed as eight hex digits of its 32-bit value, so -1 appears as FFFFFFFF.
  // CBSIZE 0x20 comes from the SETBUFFSIZE above.
  EXPECT_EQ(buf.IndexHaltMessage(-1, "WBUFFERW"),
            "Buffer index out of range.\r\nADDR:   FFFFFFFF\r\n"
            "BSTART: 00000000   BEND: 0000001F\r\n"
            "BSIZE:   00000020   CBSIZE: 00000020\r\n"
            "CURRVIEW: x8   PROC: WBUFFERW\r\n\r\nProgram halted.");
}

// The byte at the address is the low half of the word and the next byte the high half.
TEST_F(BufferTest, WordAccessIsLittleEndian) {
  Load({0x34, 0x12});
  EXPECT_EQ(buf.RBUFFERW(0), 0x1234);
  buf.WBUFFERW(2, 0xBEEF);
  EXPECT_EQ(buf.RBUFFER(2), 0xEF);
  EXPECT_EQ(buf.RBUFFER(3), 0xBE);
  EXPECT_EQ(buf.BUFFERR, kBuffOk);
}

TEST_F(BufferTest, GrowthRoundsTo16NeverShrinksAndStopsAtTheLimit) {
  struct Case {
    std::int64_t request;
    std::int32_t size_after;
    std::uint8_t err;
  };
  // Requests round up to a multiple of 16: 1 gives 16 and 17 gives 32. 0xFFFFF1 rounds to
  // 0x1000000, past the largest size 0xFFFFF0, so it is refused like 0x1000000 itself and leaves
  // CBSIZE at 32.
  const Case cases[] = {
      {1, 16, kBuffOk},
      {17, 32, kBuffOk},
      {8, 32, kBuffOk},                   // never shrinks
      {0xFFFFF1, 32, kBuffAllocRefused},  // rounds past 0xFFFFFF
      {0x1000000, 32, kBuffAllocRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    buf.SETBUFFSIZE(c.request);
    EXPECT_EQ(buf.CBSIZE, c.size_after);
    EXPECT_EQ(buf.BUFFERR, c.err);
    EXPECT_EQ(static_cast<std::int32_t>(buf.CURRBUFF()->Data.size()), buf.CBSIZE);
  }
}

// 40 rounds to 48. The first three bytes survive, the new ones are 0xFF, and BUFFPTR goes back to
// 0 because the buffer grew.
TEST_F(BufferTest, GrowthKeepsBytesFillsBlankAndResetsPointerOnlyWhenGrowing) {
  Load({1, 2, 3});
  buf.BUFFPTR = 7;
  buf.SETBUFFSIZE(10);  // smaller than CBSIZE: nothing changes, BUFFPTR included
  EXPECT_EQ(buf.BUFFPTR, 7);
  buf.SETBUFFSIZE(40);
  EXPECT_EQ(buf.CBSIZE, 48);
  EXPECT_EQ(buf.BUFFPTR, 0);
  auto bytes = Bytes(48);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 3);
  for (int i = 3; i < 48; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
}

// Growth past the limit sets kBuffAllocRefused and keeps the old 16 bytes. REPORTBUFFERR turns the
// error into one box with an empty text, not logged.
TEST_F(BufferTest, RefusedGrowthLeavesTheBufferUntouched) {
  Load({9, 8, 7});
  buf.SetAllocationLimit(64);
  buf.SETBUFFSIZE(4096);
  EXPECT_EQ(buf.BUFFERR, kBuffAllocRefused);
  EXPECT_EQ(buf.CBSIZE, 16);
  buf.REPORTBUFFERR();
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].caption, "Create buffer error");
  EXPECT_EQ(messages.boxes[0].text, "");
  EXPECT_FALSE(messages.boxes[0].log);
  EXPECT_EQ(Bytes(3), (std::vector<std::uint8_t>{9, 8, 7}));
  buf.REPORTBUFFERR();  // the read reset BUFFERR: nothing more to report
  EXPECT_EQ(messages.boxes.size(), 1u);
}

// Capacity no larger than the size shows that the largest buffer is allocated without spare room.
TEST_F(BufferTest, LargestBufferIsAccepted) {
  buf.SETBUFFSIZE(0xFFFFF0);
  EXPECT_EQ(buf.BUFFERR, kBuffOk);
  EXPECT_EQ(buf.CBSIZE, 0xFFFFF0);
  EXPECT_EQ(buf.RBUFFER(0xFFFFEF), 0xFF);
  EXPECT_LE(buf.CURRBUFF()->Data.capacity(), std::size_t{0xFFFFF0});
}

// Each of buffers 1 to 4 keeps its own storage, and their capacities add up to exactly four times
// the largest size.
TEST_F(BufferTest, FourLargestBuffersCostTheirSizeAndNoMore) {
  std::size_t reserved = 0;
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(buf.SELECTBUFFER(n));
    buf.SETBUFFSIZE(0xFFFFF0);
    ASSERT_EQ(buf.BUFFERR, kBuffOk);
    reserved += buf.CURRBUFF()->Data.capacity();
  }
  EXPECT_EQ(reserved, std::size_t{4} * 0xFFFFF0);  // 64 MiB less 64 bytes
}

// Grows in steps of 2048 * 64 bytes from 2048; however the storage grows on the way, its capacity
// must end at most at 0xFFFFF0.
TEST_F(BufferTest, SmallStepGrowthStaysWithinTheLargestBuffer) {
  // Loaders grow 2048 bytes at a time; capacity must never pass the limit.
  for (std::int64_t size = 2048; size <= 0xFFFFF0; size += 2048 * 64) buf.SETBUFFSIZE(size);
  buf.SETBUFFSIZE(0xFFFFF0);
  EXPECT_EQ(buf.CBSIZE, 0xFFFFF0);
  EXPECT_LE(buf.CURRBUFF()->Data.capacity(), std::size_t{0xFFFFF0});
}

// A load grows the buffer 2048 bytes at a time. Past 1 MiB the largest buffer
// is reserved once, offered to the platform's storage advice, and the
// storage stays put from there on: no more copies of everything loaded so far.
TEST_F(BufferTest, GrowthPastOneMebibyteReservesTheLargestBufferOnce) {
  // Static so the captureless lambda below can reach it. It is cleared because a static outlives
  // one run of the test.
  static std::vector<std::pair<void*, std::size_t>> advised;
  advised.clear();
  buf.SetStorageAdvice([](void* data, std::size_t bytes) { advised.emplace_back(data, bytes); });
  const std::uint8_t* settled = nullptr;
  std::int64_t moves_after = 0;
  // 1536 steps of 2048 bytes up to 0x300000. Once past 0x100000, the data pointer is compared with
  // the previous step's, and any change counts as a move.
  for (std::int64_t size = 2048; size <= 0x300000; size += 2048) {
    buf.SETBUFFSIZE(size);
    ASSERT_EQ(buf.CBSIZE, size);
    // Writes a marker at each new end byte. The final one, 0x2FFFFF, is read back, and 0x2FFFFE,
    // never written, must still be 0xFF after all the growth.
    buf.WBUFFER(static_cast<std::int32_t>(size - 1), 0x5A);
    const std::uint8_t* data = buf.CURRBUFF()->Data.data();
    if (size > 0x100000) {
      if (settled != nullptr && data != settled) ++moves_after;
      settled = data;
    }
  }
  EXPECT_EQ(moves_after, 0);
  // One advice call, for the settled storage and the full 0xFFFFF0 bytes.
  ASSERT_EQ(advised.size(), 1u);
  EXPECT_EQ(advised[0].first, settled);
  EXPECT_EQ(advised[0].second, std::size_t{0xFFFFF0});
  EXPECT_EQ(buf.RBUFFER(0x2FFFFF), 0x5A);
  EXPECT_EQ(buf.RBUFFER(0x2FFFFE), 0xFF);
}

// Each buffer keeps its own bytes and BUFFCHANGED across selection, and selecting marks the device
// sum dirty. Numbers outside 1..4 are refused and change nothing, not even BUFFPTR.
TEST_F(BufferTest, SelectBufferKeepsEachBuffersContentsAndChangeFlag) {
  Load({0xAA});
  buf.BUFFCHANGED = true;
  ASSERT_TRUE(buf.SELECTBUFFER(2));
  EXPECT_EQ(buf.CURRBUFFER(), 2);
  EXPECT_EQ(buf.CBSIZE, 0);
  EXPECT_FALSE(buf.BUFFCHANGED);
  EXPECT_TRUE(buf.CHKSUMDIRTY);
  ASSERT_TRUE(buf.SELECTBUFFER(1));
  EXPECT_TRUE(buf.BUFFCHANGED);
  EXPECT_EQ(buf.CBSIZE, 16);
  EXPECT_EQ(buf.RBUFFER(0), 0xAA);

  for (int bad : {0, 5, -1}) {
    SCOPED_TRACE(bad);
    buf.BUFFPTR = 3;
    EXPECT_FALSE(buf.SELECTBUFFER(bad));
    EXPECT_EQ(buf.CURRBUFFER(), 1);
    EXPECT_EQ(buf.BUFFPTR, 3);
    EXPECT_TRUE(buf.BUFFCHANGED);
  }
}

TEST_F(BufferTest, ActivateWordThenByteSimulatorOnOneBuffer) {
  // For slovo the size counts words: 0x40000 words take 0x80000 bytes, the view turns x16, BSIZE
  // is in words and BEND is size - 1. bajt on the same buffer with a smaller size keeps CBSIZE,
  // sets BSIZE to CBSIZE and BEND to 0x7FFF. dslovo takes four bytes per unit, so 0x1000 gives
  // 0x4000, in view x8. Buffer 5 is refused and 3 stays current.
  ASSERT_TRUE(buf.ACTIVATEBUFFER(1, 0x40000, slovo));
  EXPECT_EQ(buf.CBSIZE, 0x80000);
  EXPECT_EQ(buf.CURRVIEW, kViewX16);
  EXPECT_EQ(buf.BSIZE, 0x40000);
  EXPECT_EQ(buf.BEND, 0x3FFFF);
  EXPECT_EQ(buf.BSTART, 0);

  ASSERT_TRUE(buf.ACTIVATEBUFFER(1, 0x8000, bajt));
  EXPECT_EQ(buf.CBSIZE, 0x80000);  // never shrinks
  EXPECT_EQ(buf.CURRVIEW, kViewX8);
  EXPECT_EQ(buf.BSIZE, 0x80000);
  EXPECT_EQ(buf.BEND, 0x7FFF);

  ASSERT_TRUE(buf.ACTIVATEBUFFER(3, 0x1000, dslovo));
  EXPECT_EQ(buf.CURRBUFFER(), 3);
  EXPECT_EQ(buf.CBSIZE, 0x4000);
  EXPECT_EQ(buf.CURRVIEW, kViewX8);
  EXPECT_EQ(buf.BEND, 0x3FFF);

  EXPECT_FALSE(buf.ACTIVATEBUFFER(5, 0x1000, bajt));
  EXPECT_EQ(buf.CURRBUFFER(), 3);
}

// Activating the buffer that is already active logs nothing. Each change logs an empty line, then
// the announcement.
TEST_F(BufferTest, ActivationIsAnnouncedOncePerChange) {
  buf.ACTIVATEBUFFER(1, 16, bajt);
  buf.ACTIVATEBUFFER(1, 16, bajt);
  buf.ACTIVATEBUFFER(2, 16, bajt);
  std::vector<std::string> texts_logged;
  for (const auto& l : log.lines) texts_logged.push_back(l.text);
  EXPECT_EQ(texts_logged, (std::vector<std::string>{"", "Logic simulator 1 is activated", "",
                                                    "Logic simulator 2 is activated"}));
}

// Indices follow the view. In x16, index 1 is bytes 2 and 3, giving 0x4433. In x8, index 1 is byte
// 1, which the word write just set to 0xA5.
TEST_F(BufferTest, ElementAccessFollowsTheView) {
  Load({0x11, 0x22, 0x33, 0x44});
  buf.CURRVIEW = kViewX16;
  EXPECT_EQ(buf.RBUFFERV(1), 0x4433);
  buf.WBUFFERV(0, 0xA55A);
  EXPECT_EQ(Bytes(2), (std::vector<std::uint8_t>{0x5A, 0xA5}));
  buf.CURRVIEW = kViewX8;
  EXPECT_EQ(buf.RBUFFERV(1), 0xA5);
  buf.WBUFFERV(3, 0x77);
  EXPECT_EQ(buf.RBUFFER(3), 0x77);
}

TEST_F(BufferTest, CopyIsOverlapSafeBothWaysAndRefusesBadRanges) {
  struct Case {
    std::int32_t src, dst, count;
    std::vector<std::uint8_t> expect;
    std::uint8_t err;
  };
  // Copying 0..3 to 1 gives 11 11 22 33 44 and 1..4 to 0 gives 22 33 44 55 55, so overlap is
  // handled in both directions. Equal source and destination is refused, and a zero count succeeds
  // without change. Either block running past byte 15 is refused with nothing written.
  const std::vector<Case> cases = {
      {0, 1, 4, {0x11, 0x11, 0x22, 0x33, 0x44}, kBuffOk},
      {1, 0, 4, {0x22, 0x33, 0x44, 0x55, 0x55}, kBuffOk},
      {5, 5, 1, {0x11, 0x22, 0x33, 0x44, 0x55}, kBuffCopyRefused},
      {0, 2, 0, {0x11, 0x22, 0x33, 0x44, 0x55}, kBuffOk},
      {0, 12, 5, {0x11, 0x22, 0x33, 0x44, 0x55}, kBuffCopyRefused},  // dst + count > 16
      {13, 0, 4, {0x11, 0x22, 0x33, 0x44, 0x55}, kBuffCopyRefused},  // src + count > 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.src << "->" << c.dst << " x" << c.count);
    Load({0x11, 0x22, 0x33, 0x44, 0x55});
    buf.COPYBUFFER(c.src, c.dst, c.count);
    EXPECT_EQ(buf.BUFFERR, c.err);
    EXPECT_EQ(Bytes(5), c.expect);
    EXPECT_EQ(buf.BUFFERR, kBuffOk);  // every access clears it
    EXPECT_TRUE(halt.messages.empty());
  }
}

TEST_F(BufferTest, SwapExchangesTheBytesOfEveryWordInRange) {
  struct Case {
    std::int32_t from, to;
    std::vector<std::uint8_t> expect;
  };
  // Addresses widen to whole words starting at even bytes: 3..3 swaps bytes 2 and 3, 0..2 swaps
  // the words at 0 and 2, and 1..4 the words at 0, 2 and 4.
  const std::vector<Case> cases = {
      {3, 3, {0, 1, 3, 2, 4, 5}},
      {0, 2, {1, 0, 3, 2, 4, 5}},
      {1, 4, {1, 0, 3, 2, 5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
    Load({0, 1, 2, 3, 4, 5});
    buf.SWAPBUFFERW(c.from, c.to);
    EXPECT_EQ(Bytes(6), c.expect);
  }
}

TEST_F(BufferTest, FillsCoverTheWholeBuffer) {
  buf.SETBUFFSIZE(32);
  buf.FILLBUFFER(0x5A);
  auto bytes = Bytes(32);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0x5A; }));
  // FILLBUFFERW writes the word at every even address; 30 is the last word of the 32 bytes.
  buf.FILLBUFFERW(0x1234);
  EXPECT_EQ(buf.RBUFFERW(0), 0x1234);
  EXPECT_EQ(buf.RBUFFERW(30), 0x1234);
  buf.RANDBUFFER();
  bytes = Bytes(32);
  // 32 random bytes that all equal one value would be a broken generator.
  EXPECT_FALSE(std::all_of(bytes.begin(), bytes.end(), [&](auto b) { return b == bytes[0]; }));
}

// Counts every byte read through the slot so the cache can be observed.
struct CountingRead {
  ReadByteSlot previous;
  int reads = 0;
  // Counts, then forwards to the previous slot, so reads still return the buffer's contents.
  static std::uint8_t Fn(void* ctx, std::int32_t a) {
    auto* self = static_cast<CountingRead*>(ctx);
    ++self->reads;
    return self->previous.fn(self->previous.ctx, a);
  }
};

TEST_F(BufferTest, DeviceSumIsCachedUntilAWriteOrSelection) {
  Load({1, 2, 3, 4});
  buf.CURRVIEW = kViewX16;
  // Bytes 1 2 3 4 over x16 words 0..1 sum to 10, so the sum adds bytes, not words. Writing byte 0
  // makes it 5 + 2 + 3 + 4 = 14. After selecting away and back the cache is dirty, and with byte 1
  // zeroed the sum is 12.
  EXPECT_EQ(buf.GETBUFFCHKSUM(0, 1), 10u);
  EXPECT_FALSE(buf.CHKSUMDIRTY);

  // A second call must not read the buffer: make the data different behind
  // the cache's back and see the old value come back.
  buf.CURRBUFF()->Data[0] = 100;
  EXPECT_EQ(buf.GETBUFFCHKSUM(0, 1), 10u);

  buf.WBUFFER(0, 1);
  buf.WBUFFER(0, 5);
  EXPECT_EQ(buf.GETBUFFCHKSUM(0, 1), 14u);

  ASSERT_TRUE(buf.SELECTBUFFER(2));
  buf.SETBUFFSIZE(16);
  ASSERT_TRUE(buf.SELECTBUFFER(1));
  EXPECT_TRUE(buf.CHKSUMDIRTY);
  buf.CURRBUFF()->Data[1] = 0;
  EXPECT_EQ(buf.GETBUFFCHKSUM(0, 1), 12u);

  buf.CURRVIEW = kViewX8;
  EXPECT_EQ(buf.GETBUFFCHKSUM(3, 2), 0u);  // end < start: nothing summed
  // Four pairs for five calls: the cached second call shows no busy cursor, and each other call
  // shows it and then puts it back.
  EXPECT_EQ(messages.cursor_changes,
            (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(BufferTest, DeviceSumOutsideTheBufferHalts) {
  Load({1, 2});
  for (auto [s, e] : {std::pair{0, 16}, std::pair{-1, 3}, std::pair{20, 3}}) {
    halt.messages.clear();
    // CHKSUMDIRTY is set before each call so a cached sum cannot answer. An end of 16 is past the
    // last byte, 15, and starts of -1 and 20 are outside too.
    buf.CHKSUMDIRTY = true;
    buf.GETBUFFCHKSUM(s, e);
    ASSERT_EQ(halt.messages.size(), 1u);
    EXPECT_EQ(halt.messages[0], "Device range out of buffer range. Program halted.");
  }
}

// A wrapper in front of WBUFFER sees every copied byte and forwards it.
struct RangeWrapper {
  WriteByteSlot previous;
  std::int32_t low = INT32_MAX, high = -1;
  // Records the lowest and highest address written, then forwards so the byte is still stored.
  static void Fn(void* ctx, std::int32_t a, std::uint8_t v) {
    auto* self = static_cast<RangeWrapper*>(ctx);
    self->low = std::min(self->low, a);
    self->high = std::max(self->high, a);
    self->previous.fn(self->previous.ctx, a, v);
  }
};

TEST_F(BufferTest, SubstitutedWriteSlotSeesEveryByteAndIsRestored) {
  Load({1, 2, 3, 4, 5, 6});
  const auto original = buf.GetWBUFFER();
  RangeWrapper wrapper;
  {
    // The wrapper is in place only for this scope, so COPYBUFFER(0, 8, 4) shows up as writes to
    // 8..11, and afterwards the original function is back.
    ScopedWriteSlot scope(buf, {&RangeWrapper::Fn, &wrapper});
    wrapper.previous = scope.Previous();
    buf.COPYBUFFER(0, 8, 4);
  }
  EXPECT_EQ(wrapper.low, 8);
  EXPECT_EQ(wrapper.high, 11);
  EXPECT_EQ(buf.RBUFFER(11), 4);
  EXPECT_EQ(buf.GetWBUFFER().fn, original.fn);

  CountingRead counter;
  // COPYBUFFER(0, 1, 3) reads its three source bytes through the read slot. The previous slot is
  // put back by hand because the installed one points at counter.
  counter.previous = buf.SetRBUFFER({&CountingRead::Fn, &counter});
  buf.COPYBUFFER(0, 1, 3);
  EXPECT_EQ(counter.reads, 3);
  buf.SetRBUFFER(counter.previous);
}

// FREEBUFFER empties buffer 1, the current one, down to zero capacity, while buffer 2 keeps its 64
// bytes.
TEST_F(BufferTest, FreeBufferReleasesTheCurrentStorageOnly) {
  buf.ACTIVATEBUFFER(2, 64, bajt);
  buf.ACTIVATEBUFFER(1, 64, bajt);
  buf.FREEBUFFER();
  EXPECT_EQ(buf.CBSIZE, 0);
  EXPECT_EQ(buf.CURRBUFF()->Data.capacity(), 0u);
  EXPECT_EQ(buf.Buffer(2).Data.size(), 64u);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(BufferTest, BlockAccessChecksLikeSingleBytes) {
  buf.SETBUFFSIZE(16);
  const std::uint8_t in[4] = {1, 2, 3, 4};
  // Block writes and reads go through the same address checks as single bytes.
  buf.WBUFFERBLOCK(2, in, 4);
  std::uint8_t out[4] = {};
  buf.RBUFFERBLOCK(2, out, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), std::vector<std::uint8_t>(in, in + 4));
  EXPECT_TRUE(halt.messages.empty());

  // Past the end: the bytes inside are written, the halt names the first
  // address outside, as a byte-by-byte write would.
  buf.WBUFFERBLOCK(14, in, 4);
  ASSERT_EQ(halt.messages.size(), 1u);
  EXPECT_EQ(halt.messages[0], buf.IndexHaltMessage(16, "WBUFFER"));
  EXPECT_EQ(buf.RBUFFER(15), 2);
  halt.messages.clear();
  // A read starting at -2 halts at its first byte, naming -2 and RBUFFER.
  buf.RBUFFERBLOCK(-2, out, 4);
  ASSERT_EQ(halt.messages.size(), 1u);
  EXPECT_EQ(halt.messages[0], buf.IndexHaltMessage(-2, "RBUFFER"));
}

// With only the byte write slot replaced, a block write reaches it byte by byte, addresses 10 to
// 14.
TEST_F(BufferTest, BlockWriteReachesAByteOnlyWrapperByteByByte) {
  buf.SETBUFFSIZE(32);
  RangeWrapper wrapper;
  ScopedWriteSlot scope(buf, {&RangeWrapper::Fn, &wrapper});
  wrapper.previous = scope.Previous();
  const std::uint8_t in[5] = {9, 9, 9, 9, 7};
  buf.WBUFFERBLOCK(10, in, 5);
  EXPECT_EQ(wrapper.low, 10);
  EXPECT_EQ(wrapper.high, 14);
  EXPECT_EQ(buf.RBUFFER(14), 7);
}

}  // namespace
}  // namespace ks
