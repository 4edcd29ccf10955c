// Incremental download: after a download that went through cleanly, the
// next one of the same logical simulator sends only the blocks that changed;
// everything that may have left a unit holding something else makes the
// next download send every block again.
#include "hw/incremental_download.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "emu/torvan_b_unit.hpp"
#include "hw/detection_fixture.hpp"
#include "hw/protocol_fixture.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/unit_records.hpp"

namespace ks {
namespace {

// Unit 1 in a byte-wide 27040 logical simulator 1 whose window of four
// blocks crosses a 64K boundary; the buffer holds a pattern.
struct IncrementalRig : test::ProtocolFixture {
  static constexpr std::int32_t kStart = 0x10000 - 128;
  static constexpr std::int32_t kEnd = 0x10000 + 127;

  explicit IncrementalRig(bool parallel = false) {
    if (parallel) {
      test::PresentUnit(sims, 1).Lpt("LPT1", 0x378).InLogical(1);
      auto unit = std::make_unique<emu::TorvanBUnit>(1, 524288, clock);
      lpt_unit = unit.get();
      bus.AddPort(0x378, emu::PortKind::kEcp).Attach(1, std::move(unit));
    } else {
      test::PresentUnit(sims, 1).Com("COM1").InLogical(1);
    }
    ByteSimulatorOverPattern(kStart, kEnd);
    sequence.UseIncrementalSetting(&incremental);
  }

  logsimtype& Lsim() { return sims.LSim[1]; }
  const std::vector<std::uint8_t>& Memory() const {
    return lpt_unit != nullptr ? lpt_unit->Memory() : serial.unit.Memory();
  }
  // The unit holds the buffer's window.
  bool HoldsWindow() {
    for (std::int32_t a = Lsim().DevStart; a <= Lsim().DevEnd; ++a)
      if (Memory()[static_cast<std::size_t>(a)] != buffer.RBUFFER(a)) return false;
    return true;
  }
  std::string LastLogLine() const { return LogTexts().back(); }
  // Packet k of the next download on the serial line (1: the reset on).
  std::uint64_t NextPacket(int k) const { return serial.packets.size() + k; }
  void Touch(std::int32_t address) {
    buffer.WBUFFER(address, static_cast<std::uint8_t>(buffer.RBUFFER(address) ^ 0x5A));
  }

  bool incremental = true;
  emu::TorvanBUnit* lpt_unit = nullptr;
};

constexpr const char* kOneBlock = "Download complete (1 of 4 blocks sent)";
std::string Full(const char* why) {
  return std::string("Download complete (4 of 4 blocks sent) full download: ") + why;
}

TEST(IncrementalDownload, OnlyTheChangedBlockGoesAndTheUnitEndsAsAfterAFullDownload) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    IncrementalRig rig(parallel);
    ASSERT_TRUE(rig.sequence.Download());
    EXPECT_EQ(rig.LastLogLine(), Full("no earlier download"));
    // One byte in the second segment's last block.
    rig.Touch(IncrementalRig::kEnd - 3);
    const std::size_t before = rig.serial.packets.size();
    ASSERT_TRUE(rig.sequence.Download());
    EXPECT_EQ(rig.LastLogLine(), kOneBlock);
    EXPECT_TRUE(rig.HoldsWindow());
    if (!parallel) {
      // Reset on, EPROM type, configuration, two segments, one block, reset off.
      const std::vector<std::vector<std::uint8_t>> sent(rig.serial.packets.begin() + before,
                                                        rig.serial.packets.end());
      ASSERT_EQ(sent.size(), 7u);
      EXPECT_EQ(sent[1][1], 0x01);
      EXPECT_EQ(sent[2][1], 0x04);
      EXPECT_EQ(sent[3][1], 0x02);
      EXPECT_EQ(sent[4][1], 0x02);
      EXPECT_EQ(sent[5][0], 64);  // the data block
      EXPECT_EQ(sent[5][1], 0x40);
      EXPECT_EQ(sent[5][2], 0x00);
    }
    // Nothing changed: no data block at all.
    ASSERT_TRUE(rig.sequence.Download());
    EXPECT_EQ(rig.LastLogLine(), "Download complete (0 of 4 blocks sent)");
  }
}

// With the setting off the log line and the packets are those of a plain
// download.
TEST(IncrementalDownload, SettingOffChangesNothing) {
  IncrementalRig rig;
  rig.incremental = false;
  ASSERT_TRUE(rig.sequence.Download());
  const std::size_t first = rig.serial.packets.size();
  ASSERT_TRUE(rig.sequence.Download());
  EXPECT_EQ(rig.LastLogLine(), "Download complete ");
  EXPECT_EQ(rig.serial.packets.size(), 2 * first);
}

// Every event that may leave the unit holding something else than the last
// download's record: after a clean full download the event happens, one
// byte changes, and the next download sends every block — and the unit then
// holds the buffer's window.
TEST(IncrementalDownload, EachFallbackSendsEveryBlock) {
  struct Case {
    const char* event;
    std::function<void(IncrementalRig&)> happen;
    const char* why;                           // the log line's reason
    DownloadKind kind = DownloadKind::Normal;  // of the download after it
  };
  const Case cases[] = {
      {"the user asks for it", [](IncrementalRig&) {}, "full download asked for",
       DownloadKind::Full},
      {"a scan", [](IncrementalRig& r) { r.sequence.Memos().ForgetAll(FullReason::Scan); },
       "simulators scanned"},
      {"another device behind the port name",
       [](IncrementalRig& r) { r.serial.device = "plugged in again"; }, "unit or its line changed"},
      {"the unit reports another memory size",
       [](IncrementalRig& r) { r.sims.FSim[1].MemorySize = 262144; }, "unit or its line changed"},
      {"another port", [](IncrementalRig& r) { r.sims.FSim[1].Port.Name = "COM2"; },
       "unit or its line changed"},
      // Another program may have used a network export in between.
      {"a network line connected anew", [](IncrementalRig& r) { r.serial.connection += 1; },
       "network line connected anew"},
      {"another configuration byte", [](IncrementalRig& r) { r.Lsim().CELevel = highl; },
       "EPROM type or configuration changed"},
      {"another window start", [](IncrementalRig& r) { r.Lsim().DevStart += 1; },
       "device window changed"},
      {"another window end", [](IncrementalRig& r) { r.Lsim().DevEnd -= 1; },
       "device window changed"},
      {"a cancelled download",
       [](IncrementalRig& r) {
         r.Touch(IncrementalRig::kStart);
         r.progress.cancel_after_updates = r.progress.updates + 2;
         r.sequence.Download(DownloadKind::Full);
         r.progress.cancel_after_updates = 0;
         r.Touch(IncrementalRig::kStart);  // what the record says, not what the unit holds
       },
       "last download cancelled"},
      {"a refused block sent again",
       [](IncrementalRig& r) {
         r.Touch(IncrementalRig::kStart);
         r.serial.Faults().refuse.insert(r.NextPacket(5));
         EXPECT_TRUE(r.sequence.Download());
       },
       "packet refused in the last download"},
      {"an unanswered block sent again",
       [](IncrementalRig& r) {
         r.Touch(IncrementalRig::kStart);
         r.serial.Faults().drop.insert(r.NextPacket(5));
         EXPECT_TRUE(r.sequence.Download());
       },
       "packet refused in the last download"},
      {"an unanswered command sent again",
       [](IncrementalRig& r) {
         r.serial.Faults().drop.insert(r.NextPacket(2));
         EXPECT_TRUE(r.sequence.Download());
       },
       "packet refused in the last download"},
      {"a download that failed on the line",
       [](IncrementalRig& r) {
         // The first changed block lands, the second never does.
         r.Touch(IncrementalRig::kStart);
         r.Touch(IncrementalRig::kEnd);
         for (int k = 7; k <= 10; ++k) r.serial.Faults().drop.insert(r.NextPacket(k));
         EXPECT_FALSE(r.sequence.Download());
         // Back to what the record says the unit holds.
         r.Touch(IncrementalRig::kStart);
         r.Touch(IncrementalRig::kEnd);
       },
       "communication error in the last download"},
      {"a reset command that failed during a download",
       [](IncrementalRig& r) {
         r.serial.Faults().drop.insert(r.NextPacket(1));
         r.serial.Faults().drop.insert(r.NextPacket(2));
         EXPECT_TRUE(r.sequence.Download());
       },
       "reset command failed"},
      {"a reset command that failed on its own",
       [](IncrementalRig& r) {
         r.serial.Faults().drop.insert(r.NextPacket(1));
         r.serial.Faults().drop.insert(r.NextPacket(2));
         r.sequence.SetReset(true);
       },
       "reset command failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    IncrementalRig rig;
    ASSERT_TRUE(rig.sequence.Download());
    c.happen(rig);
    rig.Touch(IncrementalRig::kStart + 70);
    ASSERT_TRUE(rig.sequence.Download(c.kind));
    EXPECT_EQ(rig.LastLogLine(), Full(c.why));
    EXPECT_TRUE(rig.HoldsWindow());
    // And the full download is a record again.
    rig.Touch(IncrementalRig::kStart + 70);
    ASSERT_TRUE(rig.sequence.Download());
    EXPECT_EQ(rig.LastLogLine(), kOneBlock);
    EXPECT_TRUE(rig.HoldsWindow());
  }
}

// A scan, at start or asked for later, may find other units, or the same
// ones after a power cycle.
TEST(IncrementalDownload, ScanForgetsWhatTheUnitsHold) {
  for (bool startup : {true, false}) {
    test::DetectionRig rig;
    rig.UnitB(0x378, 1);
    DownloadSequence sequence{rig.Context(rig.serial), rig.protocol, nullptr};
    Detection& d = rig.Start();
    d.SetDownloadSequence(&sequence);
    for (int f = 1; f <= 4; ++f) sequence.Memos()[f].record = UnitImageRecord{};
    d.ScanForSimulators(startup);
    ASSERT_EQ(CountPresent(rig.sims.FSim), 1);
    for (int f = 1; f <= 4; ++f) {
      EXPECT_FALSE(sequence.Memos()[f].record);
      EXPECT_EQ(sequence.Memos()[f].forgotten, FullReason::Scan);
    }
  }
}

// The decision alone, for what the sequence cannot set up easily: each field
// of the unit's identity and setup.
TEST(IncrementalDownload, DecisionOverTheRecord) {
  UnitMemo memo;
  memo.record = UnitImageRecord{};
  UnitImageRecord& r = *memo.record;
  r.identity = {kModelSecondGen, kPortLpt, "LPT1", 0x378, 1, 524288, ""};
  r.setup = {1, 0, 8, 0xD8, 0, 0x7FFFF};
  struct Case {
    const char* what;
    std::function<void(UnitIdentity&, UnitSetup&)> change;
    FullReason want;
  };
  const Case cases[] = {
      {"same", [](UnitIdentity&, UnitSetup&) {}, FullReason::None},
      {"model", [](UnitIdentity& w, UnitSetup&) { w.model = kModelFirstGen; },
       FullReason::IdentityChanged},
      {"address", [](UnitIdentity& w, UnitSetup&) { w.lpt_address = 0x278; },
       FullReason::IdentityChanged},
      {"channel", [](UnitIdentity& w, UnitSetup&) { w.channel = 2; }, FullReason::IdentityChanged},
      {"connection", [](UnitIdentity& w, UnitSetup&) { w.connection = 7; },
       FullReason::Reconnected},
      {"connection and device",
       [](UnitIdentity& w, UnitSetup&) {
         w.connection = 7;
         w.device = "another";
       },
       FullReason::IdentityChanged},
      {"kind", [](UnitIdentity& w, UnitSetup&) { w.port_kind = kPortCom; },
       FullReason::IdentityChanged},
      {"EPROM type", [](UnitIdentity&, UnitSetup& s) { s.eprom_type = 7; },
       FullReason::SetupChanged},
      {"logical simulator", [](UnitIdentity&, UnitSetup& s) { s.lsim = 2; },
       FullReason::WindowChanged},
      {"lane", [](UnitIdentity&, UnitSetup& s) { s.lane = 1; }, FullReason::WindowChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitIdentity who = r.identity;
    UnitSetup setup = r.setup;
    c.change(who, setup);
    EXPECT_EQ(DecideDownload(true, false, memo, who, setup), c.want);
  }
  EXPECT_EQ(DecideDownload(false, false, memo, r.identity, r.setup), FullReason::Disabled);
  EXPECT_EQ(DecideDownload(true, false, UnitMemo{}, r.identity, r.setup),
            FullReason::NothingRecorded);
}

}  // namespace
}  // namespace ks
