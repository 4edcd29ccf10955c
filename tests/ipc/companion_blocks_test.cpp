// The companion's command channel and the argument channel: layouts, the
// way each side reads what the other wrote, and blocks holding garbage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.hpp"
#include "ipc/argument_channel.hpp"
#include "ipc/command_channel.hpp"
#include "support/memory_shared_blocks.hpp"

namespace ks {
namespace {

namespace cc = command_channel;
namespace ac = argument_channel;

TEST(CommandChannel, BothSidesMeetInOppositeSlots) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  TSIM_ZELKOR program(blocks, cc::kProgramSide, clock);
  TSIM_ZELKOR companion(blocks, 2, clock);
  EXPECT_TRUE(program.Created());
  EXPECT_TRUE(companion.Existed());
  ASSERT_EQ(program.Data().size(), 244u);

  ASSERT_TRUE(companion.Send("ResetOn"));
  const std::vector<std::uint8_t>& raw = blocks["SIM_ZELKOR"].data;
  EXPECT_EQ(raw[122], 7);
  EXPECT_EQ(std::string(raw.begin() + 123, raw.begin() + 130), "ResetOn");
  EXPECT_EQ(raw[122 + 121], 1);

  std::string text;
  ASSERT_TRUE(program.Receive(2, text));
  EXPECT_EQ(text, "ResetOn");
  EXPECT_EQ(program.LastReceived(), "ResetOn");
  EXPECT_EQ(raw[122], 0);
  EXPECT_EQ(raw[243], 0);  // taken: the slot is free again

  ASSERT_TRUE(program.Send("ResetOn_Ok"));
  EXPECT_EQ(raw[0], 10);
  ASSERT_TRUE(companion.Receive(100, text));
  EXPECT_EQ(text, "ResetOn_Ok");
  EXPECT_EQ(blocks["SIM_ZELKOR"].held, 0);
}

TEST(CommandChannel, SendOverwritesAnUnreadTextAndCutsLongOnes) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  TSIM_ZELKOR program(blocks, cc::kProgramSide, clock);
  TSIM_ZELKOR companion(blocks, 2, clock);
  ASSERT_TRUE(companion.Send("LoadFile/first/path.hex"));
  ASSERT_TRUE(companion.Send("Download"));
  std::string text;
  ASSERT_TRUE(program.Receive(2, text));
  EXPECT_EQ(text, "Download");
  EXPECT_FALSE(program.Receive(2, text));

  const std::string long_text(300, 'x');
  ASSERT_TRUE(companion.Send(long_text));
  EXPECT_EQ(companion.LastSent().size(), 255u);
  ASSERT_TRUE(program.Receive(2, text));
  EXPECT_EQ(text, std::string(120, 'x'));
}

TEST(CommandChannel, ReceiveGivesUpAfterItsTimeout) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  TSIM_ZELKOR program(blocks, cc::kProgramSide, clock);
  program.Send("something");  // its own slot is never read back
  std::string text = "stale";
  EXPECT_FALSE(program.Receive(2, text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(program.LastReceived(), "");
  EXPECT_GE(clock.Now(), 2u);
  EXPECT_LE(clock.Now(), 4u);
}

// A peer that died holding the mutex, or keeps it: sending fails at once
// (after the lock's own wait), receiving keeps trying until its time-out.
TEST(CommandChannel, MutexThatStaysTakenFailsSendAndTimesOutReceive) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  TSIM_ZELKOR program(blocks, cc::kProgramSide, clock);
  TSIM_ZELKOR companion(blocks, 2, clock);
  ASSERT_TRUE(companion.Send("ResetOn"));
  ASSERT_TRUE(program.Send("earlier"));
  blocks["SIM_ZELKOR"].lock_times_out = true;
  EXPECT_FALSE(program.Send("ResetOn_Ok"));
  EXPECT_EQ(program.LastSent(), "");
  std::string text;
  EXPECT_FALSE(program.Receive(50, text));
  EXPECT_EQ(text, "");
  blocks["SIM_ZELKOR"].lock_times_out = false;
  ASSERT_TRUE(program.Receive(2, text));
  EXPECT_EQ(text, "ResetOn");
}

// Whatever the other side left in the block, reading stays inside it and
// takes at most 120 characters.
TEST(CommandChannel, HostileSlotContents) {
  struct Case {
    std::uint8_t length;
    std::uint8_t full;
    bool taken;
    std::size_t size;
  };
  const Case cases[] = {
      {5, 1, true, 5},  {120, 1, true, 120}, {121, 1, true, 120}, {255, 1, true, 120},
      {7, 0, false, 0}, {7, 0xA5, true, 7},  {0, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.length));
    std::vector<std::uint8_t> block(cc::kBlockSize, 'z');
    block[cc::kSlotSize] = c.length;
    block[cc::kSlotSize + cc::kFullFlag] = c.full;
    std::string text;
    EXPECT_EQ(cc::TakeSlot(block, cc::kSlotSize, text), c.taken);
    EXPECT_EQ(text.size(), c.size);
    if (c.taken) {
      EXPECT_EQ(block[cc::kSlotSize + cc::kFullFlag], 0);
    }
  }
  // A block too small for the slot is neither read nor written.
  std::vector<std::uint8_t> small(130, 1);
  std::string text;
  EXPECT_FALSE(cc::TakeSlot(small, cc::kSlotSize, text));
  cc::WriteSlot(small, cc::kSlotSize, "x");
  EXPECT_EQ(small, std::vector<std::uint8_t>(130, 1));
}

TEST(SharedMem, ConstructionFailuresRaiseTheirTexts) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  blocks["SIM_ZELKOR"].fail_mutex = true;
  try {
    TSIM_ZELKOR channel(blocks, 1, clock);
    FAIL() << "no exception";
  } catch (const SharedMemError& e) {
    // The text names the object and the reason.
    EXPECT_STREQ(e.what(), "Error creating mutex in shared memory MUTEX_SIM_ZELKOR: refused");
  }
  blocks["SIM_SIM"].fail_block = true;
  try {
    TSIM_SIM args(blocks);
    FAIL() << "no exception";
  } catch (const SharedMemError& e) {
    EXPECT_STREQ(e.what(), "Error creating shared memory SIM_SIM (5): SIM_SIM: refused");
  }
}

TEST(ArgumentChannel, WrittenParametersAreTakenOnce) {
  MemorySharedBlocks blocks;
  TSIM_SIM writer(blocks);
  TSIM_SIM reader(blocks);
  ASSERT_EQ(writer.Data().size(), 6032u);
  writer.Write({"/FILE/tmp/Image.hex", "/DOWNLOAD"});
  const std::vector<std::uint8_t>& raw = blocks["SIM_SIM"].data;
  EXPECT_EQ(raw[0], 2);
  EXPECT_EQ(raw[1], 1);
  EXPECT_EQ(raw[2 + 201], 9);  // "/DOWNLOAD" in entry 2
  std::vector<std::string> params;
  ASSERT_TRUE(reader.Take(params));
  EXPECT_EQ(params, (std::vector<std::string>{"/FILE/tmp/Image.hex", "/DOWNLOAD"}));
  EXPECT_EQ(raw[1], 0);
  EXPECT_FALSE(reader.Take(params));
  EXPECT_TRUE(params.empty());
}

// A line is carried whole or not at all: 30 arguments of 200 characters go
// through as they are; one more argument, or one character more, refuses the
// line and names why, and nothing reaches the block.
TEST(ArgumentChannel, ALineThatDoesNotFitIsRefusedWhole) {
  std::vector<std::string> full;
  for (int i = 0; i < 30; ++i) full.push_back("/P" + std::to_string(i) + std::string(190, 'x'));
  full[3] = std::string(200, 'L');
  std::vector<std::uint8_t> block(ac::kBlockSize, 0);
  EXPECT_EQ(ac::DoesNotFit(full), "");
  ASSERT_TRUE(ac::WriteArguments(block, full));
  std::vector<std::string> params;
  ASSERT_TRUE(ac::TakeArguments(block, params));
  EXPECT_EQ(params, full);

  std::vector<std::string> more = full;
  more.push_back("/DOWNLOAD");
  std::vector<std::string> longer = full;
  longer[3] += "L";
  const struct {
    const std::vector<std::string>& line;
    std::string says;
  } cases[] = {
      {more, "31 arguments, at most 30 fit"},
      {longer, "argument 4 has 201 characters, at most 200 fit: " + std::string(60, 'L') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::uint8_t> fresh(ac::kBlockSize, 0);
    EXPECT_EQ(ac::DoesNotFit(c.line), c.says);
    EXPECT_FALSE(ac::WriteArguments(fresh, c.line));
    EXPECT_EQ(fresh, std::vector<std::uint8_t>(ac::kBlockSize, 0));
  }
}

TEST(ArgumentChannel, HostileBlockContents) {
  struct Case {
    const char* what;
    std::uint8_t count;
    std::uint8_t ready;
    std::uint8_t length;  // of every entry
    bool taken;
    std::size_t params;
    std::size_t size;
  };
  const Case cases[] = {
      // Another writer's block that claims more than it can hold: no line.
      {"count above 30", 255, 1, 3, false, 0, 0},     {"length above 200", 2, 1, 255, false, 0, 0},
      {"garbage ready flag", 1, 0x7F, 4, true, 1, 4}, {"not ready", 3, 0, 4, false, 0, 0},
      {"no parameters", 0, 1, 4, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> block(ac::kBlockSize, 'q');
    block[0] = c.count;
    block[1] = c.ready;
    for (std::size_t i = 0; i < ac::kMaxParams; ++i) block[2 + i * 201] = c.length;
    std::vector<std::string> params;
    EXPECT_EQ(ac::TakeArguments(block, params), c.taken);
    ASSERT_EQ(params.size(), c.params);
    for (const auto& p : params) EXPECT_EQ(p.size(), c.size);
    if (c.count > 0) {
      EXPECT_EQ(block[1], 0);  // taken either way: not read again and again
    }
  }
  std::vector<std::uint8_t> wrong(100, 1);
  std::vector<std::string> params;
  EXPECT_FALSE(ac::TakeArguments(wrong, params));
}

}  // namespace
}  // namespace ks
