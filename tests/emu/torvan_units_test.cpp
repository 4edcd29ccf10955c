#include <gtest/gtest.h>

#include <memory>

#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "support/lpt_host.hpp"

namespace ks::emu {
namespace {

constexpr std::uint16_t kBase = 0x378;

struct Rig {
  FakeClock clock{0xFFFFFF00u};  // close to the wrap on purpose
  VirtualLptBus bus{clock};
  VirtualPortDriver driver{bus};
  PortIo io;
  VirtualLptPort& port = bus.AddPort(kBase, PortKind::kEcp);
  test::LptHost host{io, clock, kBase};
  Rig() { driver.BindSlots(io); }

  TorvanBUnit& AddB(int ch, std::uint32_t size) {
    auto u = std::make_unique<TorvanBUnit>(ch, size, clock);
    TorvanBUnit& r = *u;
    port.Attach(ch, std::move(u));
    return r;
  }
  TorvanAUnit& AddA(int ch) {
    auto u = std::make_unique<TorvanAUnit>(ch);
    TorvanAUnit& r = *u;
    port.Attach(ch, std::move(u));
    return r;
  }
  void Select(int ch) {
    const std::uint8_t c = host.Control() & ~(0x08 | 0x01);
    host.SetControl(c | test::LptHost::SelectBit(ch));
  }
};

TEST(UnitChecksum, EndAroundCarry) {
  const std::uint8_t abc[] = {0x61, 0x62, 0x63};
  const std::uint8_t identify[] = {0x00, 0x10, 0x00};
  const std::uint8_t reply[] = {0x10, 0x10, 0x04};
  EXPECT_EQ(UnitChecksum(abc, 3), 0x27);
  EXPECT_EQ(UnitChecksum(identify, 3), 0x10);
  EXPECT_EQ(UnitChecksum(reply, 3), 0x24);
}

TEST(TorvanB, AnswersIdentifyBitByBitOnEitherChannel) {
  struct Case {
    int channel;
    std::uint32_t size;
    std::array<std::uint8_t, 4> reply;
  };
  for (const Case& c :
       {Case{1, 524288, {0x10, 0x10, 0x04, 0x24}}, Case{2, 524288, {0x10, 0x10, 0x04, 0x24}},
        Case{1, 262144, {0x10, 0x10, 0x02, 0x22}}, Case{2, 262144, {0x10, 0x10, 0x02, 0x22}}}) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " size " << c.size);
    Rig rig;
    rig.AddB(c.channel, c.size);
    rig.AddB(3 - c.channel, 524288);  // the other channel's unit must stay out of the way
    rig.Select(c.channel);
    EXPECT_TRUE(rig.host.CheckAttention(c.channel));
    int reason = -1;
    EXPECT_EQ(rig.host.Identify(c.channel, &reason), c.size);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(rig.host.last_reply, c.reply);
    // Identifying again works: the unit is back in step after the reply.
    EXPECT_EQ(rig.host.Identify(c.channel), c.size);
  }
}

TEST(TorvanB, UnselectedUnitDoesNotAnswer) {
  Rig rig;
  rig.AddB(1, 524288);
  rig.clock.SetAutoAdvance(1);
  rig.Select(2);
  int reason = 0;
  EXPECT_EQ(rig.host.Identify(1, &reason), 0u);
  EXPECT_NE(reason, 0);
}

TEST(TorvanB, RecordsCommandsAndDataPackets) {
  Rig rig;
  TorvanBUnit& unit = rig.AddB(1, 524288);
  rig.Select(1);
  ASSERT_TRUE(rig.host.CheckAttention(1));
  ASSERT_EQ(rig.host.Identify(1), 524288u);
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x01, 0x40)), 0);
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x04, 0xDF)), 0);
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x08, 0x00)), 0);
  EXPECT_TRUE(unit.ResetOn());
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x02, 0x30)), 0);
  std::vector<std::uint8_t> data = {64, 0xC0, 0xFF};  // 64 bytes at 0xFFC0 of segment 3
  for (int i = 0; i < 64; ++i) data.push_back(static_cast<std::uint8_t>(i * 3));
  data.push_back(UnitChecksum(data.data(), data.size()));
  EXPECT_EQ(rig.host.SendPacket(1, data), 0);
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x08, 0xFF)), 0);

  EXPECT_EQ(unit.EpromType(), 0x40);
  EXPECT_EQ(unit.Configuration(), 0xDF);
  EXPECT_EQ(unit.Segment(), 0x30);
  EXPECT_FALSE(unit.ResetOn());
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(unit.Memory()[0x3FFC0u + static_cast<unsigned>(i)], i * 3) << i;
  EXPECT_EQ(unit.Memory()[0x3FFBF], 0xFF);
  EXPECT_EQ(unit.PacketsRefused(), 0u);
}

TEST(TorvanB, InjectedFaultsGiveTheSenderResults) {
  Rig rig;
  TorvanBUnit& unit = rig.AddB(2, 262144);
  rig.Select(2);
  ASSERT_TRUE(rig.host.CheckAttention(2));
  const auto reset_on = test::LptHost::Command(0x08, 0x00);

  unit.RefuseByte(1);  // a byte before the last: the sender aborts with 0xFF
  EXPECT_EQ(rig.host.SendPacket(2, reset_on), 3);
  EXPECT_FALSE(unit.ResetOn());
  EXPECT_EQ(rig.host.SendPacket(2, reset_on), 0);  // the repetition goes through
  EXPECT_TRUE(unit.ResetOn());

  unit.RefuseChecksum();
  EXPECT_EQ(rig.host.SendPacket(2, test::LptHost::Command(0x08, 0xFF)), 4);
  EXPECT_TRUE(unit.ResetOn());

  auto bad = test::LptHost::Command(0x08, 0xFF);
  bad[3] ^= 1;  // a wrong checksum is refused by the unit itself
  EXPECT_EQ(rig.host.SendPacket(2, bad), 4);
  EXPECT_EQ(rig.host.SendPacket(2, test::LptHost::Command(0x08, 0xFF)), 0);
  EXPECT_FALSE(unit.ResetOn());

  unit.StopAnswering();
  rig.clock.SetAutoAdvance(1);
  EXPECT_EQ(rig.host.SendPacket(2, reset_on), 2);
  EXPECT_EQ(rig.host.Identify(2), 0u);
}

TEST(TorvanB, AttentionPulseDropsAHalfReceivedPacket) {
  Rig rig;
  TorvanBUnit& unit = rig.AddB(1, 524288);
  rig.Select(1);
  // Two bytes of a command, then the host gives up and resynchronises.
  EXPECT_EQ(rig.host.SendPacket(1, {0x00, 0x08}), 0);
  EXPECT_TRUE(rig.host.CheckAttention(1));
  EXPECT_EQ(rig.host.SendPacket(1, test::LptHost::Command(0x08, 0x00)), 0);
  EXPECT_TRUE(unit.ResetOn());
}

TEST(TorvanA, StoresBytesShiftedInWhileItsLineIsActive) {
  Rig rig;
  TorvanAUnit& a1 = rig.AddA(1);
  TorvanAUnit& a2 = rig.AddA(2);
  rig.io.PortOut(kBase, 0xB6);  // where the scan leaves the data register
  // Channel 1 active (control bit 2 clear), channel 2 inactive (bit 1 clear).
  rig.host.SetControl(0x08);
  rig.host.WriteByteA(0x1234, 0xA5);
  rig.host.WriteByteA(0xFFFF, 0x00);
  rig.host.WriteByteA(0x0000, 0xFF);
  EXPECT_EQ(a1.Memory()[0x1234], 0xA5);
  EXPECT_EQ(a1.Memory()[0xFFFF], 0x00);
  EXPECT_EQ(a1.Memory()[0x0000], 0xFF);
  EXPECT_EQ(a1.BytesStored(), 3u);
  EXPECT_EQ(a2.BytesStored(), 0u);
  // Channel 2 active (bit 1 set), channel 1 inactive (bit 2 set).
  rig.host.SetControl(0x0C | 0x02);
  rig.host.WriteByteA(0x8001, 0x3C);
  EXPECT_EQ(a2.Memory()[0x8001], 0x3C);
  EXPECT_EQ(a1.BytesStored(), 3u);
}

TEST(TorvanA, ResetBitsAndProbeEcho) {
  Rig rig;
  TorvanAUnit& a1 = rig.AddA(1);
  TorvanAUnit& a2 = rig.AddA(2);
  const std::uint8_t c = 0x04;  // both lines inactive
  rig.host.SetControl(c);
  rig.io.PortOut(kBase, 0x00);
  EXPECT_FALSE(a1.ResetOn());  // inactive units ignore the reset bits
  // Reset on for channel 1: line active, then clear bit 7.
  rig.host.SetControl(c & 0xFB);
  rig.io.PortOut(kBase, 0x7F);
  EXPECT_TRUE(a1.ResetOn());
  // Reset off: set bit 7, then line inactive.
  rig.io.PortOut(kBase, 0xFF);
  rig.host.SetControl(c);
  EXPECT_FALSE(a1.ResetOn());
  // Channel 2 reset on: control bit 1 set, data bit 6 clear.
  rig.host.SetControl(c | 0x02);
  rig.io.PortOut(kBase, 0xBF);
  EXPECT_TRUE(a2.ResetOn());
  EXPECT_FALSE(a1.ResetOn());

  // The probe: channel 1 echoes on status bit 6, channel 2 on bit 7, each
  // reading 0 for a 1 bit.
  rig.host.SetControl(c | 0x08);
  EXPECT_EQ(rig.host.Status() & 0x40, 0);
  rig.host.SetControl(c & 0xF7);
  EXPECT_NE(rig.host.Status() & 0x40, 0);
  EXPECT_EQ(rig.host.Status() & 0x80, 0);
  rig.host.SetControl(c | 0x08);
  EXPECT_NE(rig.host.Status() & 0x80, 0);
}

}  // namespace
}  // namespace ks::emu
