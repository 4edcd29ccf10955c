// The download scenarios run over both lines to a second-generation unit: a
// unit on a virtual parallel port and a unit on a serial line. The faults
// are the same plan on both (a dropped packet goes unanswered and is sent
// again).
#include <gtest/gtest.h>

#include <algorithm>

#include "emu/torvan_b_unit.hpp"
#include "hw/protocol.hpp"
#include "hw/protocol_fixture.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/unit_records.hpp"

namespace ks {
namespace {

enum class Line { Parallel, Serial };

// A program with unit 1 on one line.
struct EitherLineRig : test::ProtocolFixture {
  explicit EitherLineRig(Line line) : line_(line) {}

  // Unit 1 on the rig's line with the faults of `plan`, in a byte-wide logical
  // simulator 1 over a 27040 window [start, end].
  logsimtype& Setup(emu::FaultPlan plan, std::int32_t start, std::int32_t end) {
    if (line_ == Line::Serial) {
      test::PresentUnit(sims, 1).Com("COM1").InLogical(1);
      serial.Faults() = plan;
    } else {
      test::PresentUnit(sims, 1).Lpt("LPT1", 0x378).InLogical(1);
      auto unit = std::make_unique<emu::TorvanBUnit>(1, 524288, clock);
      unit->SetFaults(plan);
      lpt_unit_ = unit.get();
      bus.AddPort(0x378, emu::PortKind::kEcp).Attach(1, std::move(unit));
    }
    return ByteSimulatorOverPattern(start, end);
  }
  const std::vector<std::uint8_t>& Memory() const {
    return lpt_unit_ ? lpt_unit_->Memory() : serial.unit.Memory();
  }
  int EpromType() const { return lpt_unit_ ? lpt_unit_->EpromType() : serial.unit.EpromType(); }
  int Configuration() const {
    return lpt_unit_ ? lpt_unit_->Configuration() : serial.unit.Configuration();
  }
  bool ResetOn() const { return lpt_unit_ ? lpt_unit_->ResetOn() : serial.unit.ResetOn(); }
  bool Shown(const std::string& text) const {
    return std::find(dialogs.shown.begin(), dialogs.shown.end(), text) != dialogs.shown.end();
  }

  Line line_;
  emu::TorvanBUnit* lpt_unit_ = nullptr;
};

class DownloadOverEitherLine : public ::testing::TestWithParam<Line> {
 protected:
  EitherLineRig rig{GetParam()};
};

TEST_P(DownloadOverEitherLine, WindowAcrossA64KBoundaryArrivesWithTypeAndConfiguration) {
  logsimtype& l = rig.Setup({}, 0x10000 - 64, 0x10000 + 16);
  ASSERT_TRUE(rig.sequence.Download());
  for (std::int32_t a = l.DevStart; a <= l.DevEnd; ++a)
    ASSERT_EQ(rig.Memory()[static_cast<std::size_t>(a)], rig.buffer.RBUFFER(a)) << a;
  EXPECT_EQ(rig.EpromType(), EpromSizeCode(8));
  EXPECT_EQ(rig.Configuration(), ConfigurationByte(l.PinCount, l.CELevel, l.OELevel, l.Is27100));
  EXPECT_FALSE(rig.ResetOn());
  EXPECT_TRUE(rig.Logged("Download complete "));
  EXPECT_EQ(rig.progress.messages.back(), "DOWNLOAD O.K.");
}

// A download from the editor (or watch mode) loads the same and leaves the
// main window behind; the others bring it forward.
TEST_P(DownloadOverEitherLine, OnlyTheEditorsDownloadLeavesTheMainWindowBehind) {
  logsimtype& l = rig.Setup({}, 0, 0x3FF);
  for (DownloadKind kind : {DownloadKind::Normal, DownloadKind::Full, DownloadKind::Editor}) {
    const int before = rig.progress.closed_in_place;
    ASSERT_TRUE(rig.sequence.Download(kind));
    EXPECT_EQ(rig.progress.closed_in_place - before, kind == DownloadKind::Editor ? 1 : 0);
  }
  for (std::int32_t a = l.DevStart; a <= l.DevEnd; ++a)
    ASSERT_EQ(rig.Memory()[static_cast<std::size_t>(a)], rig.buffer.RBUFFER(a)) << a;
}

// Packets of the download: 1 reset on, 2 EPROM type, 3 configuration,
// 4 segment, 5 the first block. A parallel unit is identified before the
// reset command and again when it is opened, so its count is two ahead.
TEST_P(DownloadOverEitherLine, UnansweredPacketsAreSentAgainWithinTheirLimit) {
  struct Case {
    std::set<std::uint64_t> drops;
    bool ok;
    const char* message;  // shown when the download fails
  };
  const Case cases[] = {
      {{5, 6, 7}, true, ""},
      {{5, 6, 7, 8}, false, "Communication line is wrong probably."},
      {{2}, true, ""},
      {{2, 3}, false, "Error was occurred in download of EPROM type."},
      {{3, 4}, false, "Error was occurred in download of configuration."},
      {{4, 5}, false, "Error was occurred in download of first segment setup."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.drops.begin());
    const std::uint64_t ahead = GetParam() == Line::Parallel ? 2 : 0;
    emu::FaultPlan plan;
    for (std::uint64_t k : c.drops) plan.drop.insert(k + ahead);
    // A fresh program and unit for each case.
    EitherLineRig f(GetParam());
    f.Setup(plan, 0, 63);
    EXPECT_EQ(f.sequence.Download(), c.ok);
    EXPECT_EQ(f.Logged("Download complete "), c.ok);
    if (c.ok) {
      for (std::int32_t a = 0; a <= 63; ++a)
        ASSERT_EQ(f.Memory()[static_cast<std::size_t>(a)], f.buffer.RBUFFER(a)) << a;
      EXPECT_FALSE(f.ResetOn());
    } else {
      EXPECT_TRUE(f.Shown(c.message));
      EXPECT_TRUE(f.ResetOn());  // the reset after the download is not applied
      EXPECT_NE(f.progress.messages.back(), "DOWNLOAD O.K.");
    }
  }
}

TEST_P(DownloadOverEitherLine, CancelMidDownloadStillSwitchesTheResetOff) {
  rig.Setup({}, 0, 0x7FFFF);
  rig.progress.cancel_after_updates = 10;
  rig.sequence.Download();
  EXPECT_TRUE(rig.Logged("Download canceled by user "));
  EXPECT_FALSE(rig.ResetOn());
}

// Cancel clicked while the target is held in reset before the transfer: on
// the parallel line the unit's identification is cut short and the unit is
// not opened; the download still ends as cancelled, with the reset after it.
TEST_P(DownloadOverEitherLine, CancelBeforeTheUnitIsOpenedStillSwitchesTheResetOff) {
  rig.Setup({}, 0, 0xFFFF);
  bool clicked = false;
  rig.on_pump = [&] {
    if (!clicked && rig.ResetOn()) {
      clicked = true;
      rig.progress.Cancel();
    }
  };
  rig.sequence.Download();
  EXPECT_TRUE(rig.Logged("Download canceled by user "));
  EXPECT_FALSE(rig.ResetOn());
  EXPECT_EQ(rig.progress.messages.back(), "DOWNLOAD O.K.");
}

INSTANTIATE_TEST_SUITE_P(Lines, DownloadOverEitherLine,
                         ::testing::Values(Line::Parallel, Line::Serial),
                         [](const ::testing::TestParamInfo<Line>& info) {
                           return info.param == Line::Parallel ? std::string("Parallel")
                                                               : std::string("Serial");
                         });

// A serial unit's line is the program's only while it talks to the unit:
// after a download and after a reset command other programs may open it.
TEST(SerialLineLife, TheLineIsLetGoOfAfterADownloadAndAfterAResetCommand) {
  EitherLineRig rig{Line::Serial};
  rig.Setup({}, 0, 0x3FF);
  ASSERT_TRUE(rig.sequence.Download());
  EXPECT_FALSE(rig.serial.Connected());
  rig.sequence.SetReset(true);
  EXPECT_TRUE(rig.ResetOn());
  EXPECT_FALSE(rig.serial.Connected());
  // The line opens again for the next download.
  ASSERT_TRUE(rig.sequence.Download());
  EXPECT_FALSE(rig.serial.Connected());
}

}  // namespace
}  // namespace ks
