/*
 * Checks BlockOperations and the dialog models in front of it against a BufferState from
 * BufferRig, with RecordingDialogs standing in for sounds, questions and messages. Each case loads
 * a buffer of 0xEE bytes and runs one fill, copy, move, swap or whole-buffer operation. It then
 * compares the leading bytes, the sounds played, BUFFCHANGED and the halt sink. Table cases run
 * under SCOPED_TRACE so a failure names its case. Two tests put counting wrappers into the byte or
 * word write slot, to show that large fills still pass each element through whatever slot is
 * installed.
 */
#include "buffer/block_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/buffer_rig.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ops is built from references to buf, dialogs, messages and texts. dialogs is declared before ops
// so it is constructed first. The other three come from the BufferRig base, which is constructed
// before any member.
class BlockOpsTest : public ::testing::Test, public test::BufferRig {
 protected:
  test::RecordingDialogs dialogs;
  BlockOperations ops{buf, dialogs, messages, texts};

  // 16 bytes: `head` then 0xEE.
  void Load(const Bytes& head, std::uint8_t view = kViewX8, std::int64_t size = 16) {
    buf.SETBUFFSIZE(size);
    buf.FILLBUFFER(0xEE);
    for (std::size_t a = 0; a < head.size(); ++a)
      buf.WBUFFER(static_cast<std::int32_t>(a), head[a]);
    buf.CURRVIEW = view;
    buf.BSIZE = view == kViewX16 ? buf.CBSIZE / 2 : buf.CBSIZE;
    buf.BUFFCHANGED = false;
  }
  // Reads the first n bytes through RBUFFER, so an address past CBSIZE goes to the halt sink.
  Bytes Head(std::size_t n) {
    Bytes out;
    for (std::size_t a = 0; a < n; ++a) out.push_back(buf.RBUFFER(static_cast<std::int32_t>(a)));
    return out;
  }
};

// Builds a fill pattern in call order, one element per value, so Pattern({'a', 'b', 'c'}) holds
// three elements.
TWordPoleData Pattern(std::initializer_list<std::uint16_t> words) {
  TWordPoleData d;
  for (auto w : words) d.Words[d.Count++] = w;
  return d;
}

// start and end are inclusive element indices in the view. want is compared with the buffer's
// first bytes, so it reaches one byte past the filled range to show where the fill stops.
struct FillCase {
  const char* name;
  std::uint8_t view;
  std::int32_t start, end;  // elements
  TWordPoleData pattern;
  Bytes want;  // the first want.size() bytes afterwards
};

TEST_F(BlockOpsTest, FillRepeatsThePatternAndCutsTheLastRepetition) {
  // In x8, 0..7 is 8 bytes, so a 2-byte pattern fits four times exactly; 0..4 with abc is 5 bytes,
  // so the second repetition stops after ab. In x16 a word is stored low byte first and word 2
  // starts at byte 4. Three words over 2..5 therefore fill bytes 4..11, and the fourth word
  // repeats the first. A pattern longer than the range is cut, and 15..15 fills the buffer's last
  // byte.
  const FillCase cases[] = {
      {"hex 123 = 12 30 over 0..7",
       kViewX8,
       0,
       7,
       Pattern({0x12, 0x30}),
       {0x12, 0x30, 0x12, 0x30, 0x12, 0x30, 0x12, 0x30, 0xEE}},
      {"text abc over 0..4",
       kViewX8,
       0,
       4,
       Pattern({'a', 'b', 'c'}),
       {0x61, 0x62, 0x63, 0x61, 0x62, 0xEE}},
      {"words AB over 0..1 (x16)",
       kViewX16,
       0,
       1,
       Pattern({0x4142}),
       {0x42, 0x41, 0x42, 0x41, 0xEE}},
      {"3 words over 2..5 (x16)",
       kViewX16,
       2,
       5,
       Pattern({0x0102, 0x0304, 0x0506}),
       {0xEE, 0xEE, 0xEE, 0xEE, 2, 1, 4, 3, 6, 5, 2, 1, 0xEE}},
      {"pattern longer than the range",
       kViewX8,
       3,
       4,
       Pattern({1, 2, 3, 4, 5}),
       {0xEE, 0xEE, 0xEE, 1, 2, 0xEE}},
      {"last byte of the buffer",
       kViewX8,
       15,
       15,
       Pattern({7, 8}),
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
        7}},
  };
  // Each case reloads the buffer and clears the sounds, so only this fill's single info sound is
  // compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load({}, c.view);
    dialogs.sounds.clear();
    EXPECT_TRUE(ops.FillBlock(c.start, c.end, c.pattern));
    EXPECT_EQ(Head(c.want.size()), c.want);
    EXPECT_EQ(dialogs.sounds, std::vector<int>{kSoundInfo});
    EXPECT_TRUE(buf.BUFFCHANGED);
  }
  // An empty pattern writes nothing and changes nothing.
  Load({1, 2, 3});
  // An empty pattern still reports success but leaves the bytes, BUFFCHANGED and the halt sink
  // untouched.
  EXPECT_TRUE(ops.FillBlock(0, 15, TWordPoleData{}));
  EXPECT_EQ(Head(4), (Bytes{1, 2, 3, 0xEE}));
  EXPECT_FALSE(buf.BUFFCHANGED);
  EXPECT_TRUE(halt.messages.empty());
}

// 5..199990 inclusive is 199986 bytes, so the wrapper must be called exactly that often. Byte a
// then holds (a - 5) % 7 + 1: a = 12 gives 1 and a = 65540 gives 2, which checks the pattern's
// phase deep inside the range.
TEST_F(BlockOpsTest, FillOfABigRangeThroughAWriteWrapperSeesEveryByte) {
  // 200000 bytes with a 7-byte pattern: several pieces, none a multiple of 7.
  Load({}, kViewX8, 200000);
  // Seen keeps the slot that was replaced, so the wrapper can forward each write to it after
  // counting; without the forward no byte would reach the buffer.
  struct Seen {
    WriteByteSlot next;
    std::int64_t count = 0;
  } seen;
  // The lambda captures nothing so it can serve as the slot's function; its state travels in the
  // context pointer, here &seen.
  ScopedWriteSlot wrap(buf, {[](void* ctx, std::int32_t a, std::uint8_t v) {
                               auto* s = static_cast<Seen*>(ctx);
                               ++s->count;
                               s->next.fn(s->next.ctx, a, v);
                             },
                             &seen});
  // The replaced slot is known only once ScopedWriteSlot has installed the wrapper, so next is
  // filled in after construction and before any write goes through.
  seen.next = wrap.Previous();
  ASSERT_TRUE(ops.FillBlock(5, 199990, Pattern({1, 2, 3, 4, 5, 6, 7})));
  EXPECT_EQ(seen.count, 199986);
  for (std::int32_t a : {5, 6, 11, 12, 65540, 199990})
    EXPECT_EQ(buf.RBUFFER(a), (a - 5) % 7 + 1) << a;
  EXPECT_EQ(buf.RBUFFER(4), 0xEE);
  EXPECT_EQ(buf.RBUFFER(199991), 0xEE);
}

TEST_F(BlockOpsTest, WordFillGoesThroughASubstitutedWordSlotWordByWord) {
  // 100000 words with a 3-word pattern, once with the default slots (byte
  // pairs in pieces) and once with a word wrapper that must see every word.
  for (bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped);
    // 200016 bytes are 100008 words, so words 0 and 100001 lie outside the filled range 1..100000
    // and must stay 0xEEEE.
    Load({}, kViewX16, 200016);
    struct Seen {
      WriteWordSlot next;
      std::int64_t words = 0;
    } seen;
    WriteWordSlot previous{};
    if (wrapped) {
      // SetWBUFFERW returns the slot it replaces. It is put back by hand after the fill, because
      // the installed slot points at seen, which ends with each pass of the loop.
      previous = buf.SetWBUFFERW({[](void* ctx, std::int32_t a, std::uint16_t v) {
                                    auto* s = static_cast<Seen*>(ctx);
                                    ++s->words;
                                    s->next.fn(s->next.ctx, a, v);
                                  },
                                  &seen});
      seen.next = previous;
    }
    ASSERT_TRUE(ops.FillBlock(1, 100000, Pattern({0x0102, 0x0304, 0x0506})));
    if (wrapped) buf.SetWBUFFERW(previous);
    // Without the wrapper nothing counts words, so the count stays 0; with it, each of the 100000
    // words is seen once.
    EXPECT_EQ(seen.words, wrapped ? 100000 : 0);
    for (std::int32_t e : {1, 2, 3, 4, 40000, 100000}) {
      // Word e holds pattern element (e - 1) % 3, and the elements step by 0x0202. e = 1 gives
      // 0x0102 and e = 3 gives 0x0506, while e = 4 and e = 40000 wrap back to 0x0102. The byte
      // address of word e is 2 * e.
      const std::uint16_t want = static_cast<std::uint16_t>(0x0102 + 0x0202 * ((e - 1) % 3));
      EXPECT_EQ(buf.RBUFFERW(2 * e), want) << e;
    }
    EXPECT_EQ(buf.RBUFFERW(0), 0xEEEE);
    EXPECT_EQ(buf.RBUFFERW(2 * 100001), 0xEEEE);
  }
  EXPECT_TRUE(halt.messages.empty());
}

// clear true makes a move, which fills the vacated source bytes with 0xFF; false makes a copy.
// Addresses here are bytes.
struct MoveCase {
  const char* name;
  std::int32_t start, end, dest;
  bool clear;
  Bytes want;
};

TEST_F(BlockOpsTest, CopiesAndMovesOverlapWithoutCorruptingTheSource) {
  const Bytes six = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // The overlapping cases show the source is read before it is overwritten in either direction:
  // copying 0..3 to 1 gives 11 11 22 33 44, not a run of 0x11. A move clears only source bytes the
  // destination does not cover. Moving 1..4 to 0 clears byte 4 alone, and moving 0..1 to 4 leaves
  // bytes 2 and 3 as they were.
  const MoveCase cases[] = {
      {"move 0..3 to 2 (up)", 0, 3, 2, true, {0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44}},
      {"move 2..5 to 0 (down)", 2, 5, 0, true, {0x33, 0x44, 0x55, 0x66, 0xFF, 0xFF}},
      {"move 0..1 to 4 (apart)", 0, 1, 4, true, {0xFF, 0xFF, 0x33, 0x44, 0x11, 0x22}},
      {"copy 0..3 to 2 (up)", 0, 3, 2, false, {0x11, 0x22, 0x11, 0x22, 0x33, 0x44}},
      {"copy 1..4 to 0 (down)", 1, 4, 0, false, {0x22, 0x33, 0x44, 0x55, 0x55, 0x66}},
      {"copy 0..3 to 1 (by one)", 0, 3, 1, false, {0x11, 0x11, 0x22, 0x33, 0x44, 0x66}},
      {"move 1..4 to 0 (by one)", 1, 4, 0, true, {0x22, 0x33, 0x44, 0x55, 0xFF, 0x66}},
      {"copy to the last bytes", 0, 1, 14, false, {0x11, 0x22, 0x33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(six);
    dialogs.sounds.clear();
    EXPECT_TRUE(ops.BlockMove(c.start, c.end, c.dest, c.clear));
    EXPECT_EQ(Head(c.want.size()), c.want);
    EXPECT_EQ(dialogs.sounds, std::vector<int>{kSoundInfo});
    EXPECT_TRUE(buf.BUFFCHANGED);
    EXPECT_TRUE(dialogs.informs.empty());
  }
  // The last case's want only covers the first bytes. This repeat reads bytes 14 and 15, which a
  // two-byte copy to 14 must fill right up to the buffer's end.
  Load(six);
  ops.BlockMove(0, 1, 14, false);
  EXPECT_EQ(buf.RBUFFER(14), 0x11);
  EXPECT_EQ(buf.RBUFFER(15), 0x22);
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(BlockOpsTest, RefusedCopiesAndMovesChangeNothing) {
  const Bytes six = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // A destination equal to the start is refused. So is a block that passes the buffer's end: 13
  // plus four bytes would reach 16, while the last byte is 15. Each refusal returns false, sounds
  // a warning, shows one message and leaves the bytes and BUFFCHANGED as they were.
  const MoveCase cases[] = {
      {"copy onto itself", 2, 4, 2, false, six},
      {"move onto itself", 2, 4, 2, true, six},
      {"destination block past the end", 0, 3, 13, false, six},
      {"move past the end", 0, 3, 13, true, six},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(six);
    dialogs.sounds.clear();
    dialogs.informs.clear();
    EXPECT_FALSE(ops.BlockMove(c.start, c.end, c.dest, c.clear));
    EXPECT_EQ(Head(16), ([&] {
                Bytes b = six;
                b.resize(16, 0xEE);
                return b;
              }()));
    EXPECT_EQ(dialogs.sounds, std::vector<int>{kSoundWarning});
    EXPECT_EQ(dialogs.informs,
              std::vector<std::string>{"Addresses out of range ( press any key... )"});
    EXPECT_FALSE(buf.BUFFCHANGED);
  }
  EXPECT_TRUE(halt.messages.empty());
  EXPECT_EQ(messages.cursor_changes.size() % 2, 0u);  // the cursor always comes back
}

// Start and end are byte addresses widened to the words that hold them: 1..2 touches the words at
// 0 and 2. An odd end such as 4 takes in the word holding bytes 4 and 5, while byte 6 stays 0xEE.
TEST_F(BlockOpsTest, SwapsWidenToWholeWords) {
  struct {
    const char* name;
    std::int32_t start, end;
    Bytes want;
  } cases[] = {
      {"1..2 exchanges 0/1 and 2/3", 1, 2, {2, 1, 4, 3, 5, 6}},
      {"3..3 exchanges 2/3", 3, 3, {1, 2, 4, 3, 5, 6}},
      {"0..4 (odd length) ends with the word holding 4", 0, 4, {2, 1, 4, 3, 6, 5, 0xEE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load({1, 2, 3, 4, 5, 6});
    ops.BlockSwap(c.start, c.end);
    EXPECT_EQ(Head(c.want.size()), c.want);
    EXPECT_TRUE(buf.BUFFCHANGED);
  }
}

TEST_F(BlockOpsTest, WholeBufferFillAndRandomFill) {
  Load({}, kViewX16);
  // In x16 the value is written as a little-endian word, 34 12; in x8 only its low byte 0x34 is
  // written.
  ASSERT_TRUE(ops.WholeBufferFill(0x1234));
  EXPECT_EQ(Head(16), (Bytes{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12,
                             0x34, 0x12, 0x34, 0x12}));
  Load({}, kViewX8);
  ASSERT_TRUE(ops.WholeBufferFill(0x1234));
  EXPECT_EQ(Head(16), Bytes(16, 0x34));
  EXPECT_TRUE(buf.BUFFCHANGED);

  // Declined: nothing happens.
  Load({}, kViewX8, 4096);
  // continue_answer is the reply to the confirmation question; N makes RandomFill return false
  // without touching the bytes or BUFFCHANGED.
  dialogs.continue_answer = "N";
  EXPECT_FALSE(ops.RandomFill());
  EXPECT_EQ(dialogs.asked,
            std::vector<std::string>{"Are you sure to fill buffer with random data?"});
  EXPECT_EQ(Head(4096), Bytes(4096, 0xEE));
  EXPECT_FALSE(buf.BUFFCHANGED);
  // Accepted: the allocated buffer only, no sound.
  dialogs.continue_answer = "Y";
  dialogs.sounds.clear();
  EXPECT_TRUE(ops.RandomFill());
  const Bytes after = Head(4096);
  // A random byte equals 0xEE about once in 256, roughly 16 of 4096 bytes. More than 4000 changed
  // bytes therefore shows the whole allocated buffer was filled, while CBSIZE stays at 4096.
  EXPECT_GT(std::count_if(after.begin(), after.end(), [](std::uint8_t b) { return b != 0xEE; }),
            4000);
  EXPECT_TRUE(dialogs.sounds.empty());
  EXPECT_TRUE(buf.BUFFCHANGED);
  EXPECT_EQ(buf.CBSIZE, 4096);
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(BlockOpsTest, DialogModelsLimitTheirFieldsToTheBuffer) {
  // 64 bytes in x16 are 32 words, so the largest address offered is 31. The fill dialog proposes
  // the whole range, ending at 31, with a word pattern.
  Load({}, kViewX16, 64);  // 32 words
  buf.BSIZE = 32;
  BlockDialogModel fill(BlockDialogKind::Fill);
  fill.Open(buf);
  EXPECT_EQ(fill.PatternType(), TTypPola::TypSlovo);
  EXPECT_EQ(fill.MaxAddress(), 31);
  EXPECT_EQ(fill.end, 31);

  BlockDialogModel copy(BlockDialogKind::Copy);
  // No simulator active yet (BSIZE 0): the allocated buffer is offered.
  buf.BSIZE = 0;
  copy.Open(buf);
  // With BSIZE 0 the limit comes from the allocated buffer, 64 bytes as 32 words, giving the same
  // 31.
  EXPECT_EQ(copy.MaxAddress(), 31);
  // Values beyond the limits are clamped; end below start keeps the dialog open.
  copy.start = 40;
  copy.end = 3;
  dialogs.sounds.clear();
  // Accept clamps start 40 to 31, then finds end 3 below it, sounds a warning and returns false so
  // the dialog can stay open.
  EXPECT_FALSE(copy.Accept(dialogs));
  EXPECT_EQ(dialogs.sounds, std::vector<int>{kSoundWarning});
  EXPECT_EQ(copy.start, 31);

  // Elements convert to byte addresses: x16 words 0..1 to word 4.
  for (std::int32_t a = 0; a < 4; ++a) buf.WBUFFER(a, static_cast<std::uint8_t>(a + 1));
  copy.start = 0;
  copy.end = 1;
  copy.destination = 4;
  // Words 0..1 are bytes 0..3 and word 4 is byte 8, so Run copies 1 2 3 4 to bytes 8..11.
  ASSERT_TRUE(copy.Accept(dialogs));
  ASSERT_TRUE(copy.Run(ops, buf));
  EXPECT_EQ(Head(12), (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4}));

  // The erase value has as many hex digits as an element of the view and defaults to all ones: 4
  // and 0xFFFF in x16, 2 and 0xFF in x8. Open reads the view each time it is called.
  EraseDialogModel erase;
  erase.Open(buf);
  EXPECT_EQ(erase.Digits(), 4);
  EXPECT_EQ(erase.value, 0xFFFF);
  buf.CURRVIEW = kViewX8;
  erase.Open(buf);
  EXPECT_EQ(erase.Digits(), 2);
  EXPECT_EQ(erase.value, 0xFF);

  // An empty buffer offers nothing and runs nothing.
  BufferState empty(halt, log, messages, texts);
  BlockOperations none(empty, dialogs, messages, texts);
  BlockDialogModel move(BlockDialogKind::Move);
  move.Open(empty);
  EXPECT_EQ(move.MaxAddress(), -1);
  EXPECT_TRUE(move.Accept(dialogs));
  EXPECT_FALSE(move.Run(none, empty));
  EXPECT_TRUE(halt.messages.empty());
}

}  // namespace
}  // namespace ks
