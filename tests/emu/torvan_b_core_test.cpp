/*
 * Tests the packet checksum and TorvanBCore, a receiver that takes one byte per Feed call and
 * answers each with a verdict. Each packet is built by WithChecksum and pushed through FeedAll.
 * The tests then read back the recorded EPROM type, configuration, reset state, memory, identify
 * reply and refusal count. RefuseChecksum forces a refusal of a well-formed packet, and Abort
 * drops a half-received one so the next packet starts clean.
 */
#include "emu/torvan_b_core.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ks::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the checksum of every byte already present, so the last byte of each test packet is its
// own checksum.
Bytes WithChecksum(Bytes p) {
  p.push_back(PacketChecksum(p.data(), p.size()));
  return p;
}

// Only the verdict of the last byte is returned, since each Feed overwrites the previous one; an
// empty packet gives More.
TorvanBCore::Verdict FeedAll(TorvanBCore& unit, const Bytes& packet) {
  auto v = TorvanBCore::Verdict::More;
  for (auto b : packet) v = unit.Feed(b);
  return v;
}

TEST(TorvanBCore, ChecksumCarriesAroundBit7) {
  const Bytes abc = {0x61, 0x62, 0x63};
  // 0x61+0x62+0x63 is 0x126; adding the carry out of bit 7 back into the low byte gives 0x26+1 =
  // 0x27, and 0xFF+0xFF = 0x1FE folds to 0xFE+1 = 0xFF.
  EXPECT_EQ(PacketChecksum(abc.data(), 3), 0x27);
  const Bytes identify = {0x00, 0x10, 0x00};
  EXPECT_EQ(PacketChecksum(identify.data(), 3), 0x10);
  const Bytes carry = {0xFF, 0xFF};
  EXPECT_EQ(PacketChecksum(carry.data(), 2), 0xFF);
}

TEST(TorvanBCore, CommandsDataAndIdentification) {
  TorvanBCore unit(262144);
  EXPECT_EQ(FeedAll(unit, WithChecksum({0x00, 0x01, 0x20})), TorvanBCore::Verdict::Accepted);
  EXPECT_EQ(FeedAll(unit, WithChecksum({0x00, 0x04, 0xDF})), TorvanBCore::Verdict::Accepted);
  // Command 0x02 sets the segment to 0x10, which places the data packet's address 0xFFFF at memory
  // offset 0x1FFFF.
  EXPECT_EQ(FeedAll(unit, WithChecksum({0x00, 0x02, 0x10})), TorvanBCore::Verdict::Accepted);
  // Data packet: a count of 2, the address low byte then high byte (0xFFFF), then the two bytes,
  // which land at 0x1FFFF and 0x20000.
  EXPECT_EQ(FeedAll(unit, WithChecksum({0x02, 0xFF, 0xFF, 0xAB, 0xCD})),
            TorvanBCore::Verdict::Accepted);
  EXPECT_EQ(FeedAll(unit, WithChecksum({0x00, 0x08, 0x00})), TorvanBCore::Verdict::Accepted);
  EXPECT_EQ(unit.EpromType(), 0x20);
  EXPECT_EQ(unit.Configuration(), 0xDF);
  EXPECT_TRUE(unit.ResetOn());
  EXPECT_EQ(unit.Memory()[0x1FFFF], 0xAB);
  EXPECT_EQ(unit.Memory()[0x20000 % 262144], 0xCD);  // past the end wraps in a 256 KiB unit

  EXPECT_EQ(FeedAll(unit, WithChecksum({0x00, 0x10, 0x00})), TorvanBCore::Verdict::Accepted);
  ASSERT_TRUE(unit.ReplyPending());
  const auto reply = unit.TakeReply();
  // The third reply byte is 0x02 for this 256 KiB unit, and the fourth is the checksum of the
  // first three: 0x10+0x10+0x02 = 0x22.
  EXPECT_EQ(reply, (std::array<std::uint8_t, 4>{0x10, 0x10, 0x02, 0x22}));
}

TEST(TorvanBCore, RefusalsAndResynchronisation) {
  TorvanBCore unit(524288);
  Bytes bad = WithChecksum({0x00, 0x08, 0xFF});
  // Flipping the low bit of the checksum makes it disagree with the bytes before it.
  bad.back() ^= 1;
  EXPECT_EQ(FeedAll(unit, bad), TorvanBCore::Verdict::Refused);
  EXPECT_FALSE(unit.ResetOn());
  EXPECT_EQ(unit.Feed(65), TorvanBCore::Verdict::Refused);  // no packet starts with 65

  // After this call a packet with a correct checksum is still refused once.
  unit.RefuseChecksum(1);
  const Bytes reset_on = WithChecksum({0x00, 0x08, 0x00});
  EXPECT_EQ(FeedAll(unit, reset_on), TorvanBCore::Verdict::Refused);
  unit.Feed(0x00);
  unit.Feed(0x08);
  unit.Abort();  // half a packet, then the host starts over
  EXPECT_EQ(FeedAll(unit, reset_on), TorvanBCore::Verdict::Accepted);
  EXPECT_TRUE(unit.ResetOn());
  // The three refusals are the bad checksum, the lone byte 65 and the injected one; the aborted
  // half packet does not add to the count.
  EXPECT_EQ(unit.PacketsRefused(), 3u);
}

}  // namespace
}  // namespace ks::emu
