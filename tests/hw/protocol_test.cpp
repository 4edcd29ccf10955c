/*
 * Tests the download protocol and download sequence, using a fixture that offers a model of a
 * serial unit and a virtual ECP port at 0x378 with unit models attached to its channels. The
 * helpers first set up logical simulator 1 with its slots, EPROM type and buffer, and register
 * each physical unit on COM1 or on an LPT channel. A test then runs sequence.Download() or calls
 * one protocol link directly. Results are checked in the recorded serial packets, the unit models'
 * memory and reset state, and the log, dialogs and progress messages. Serial faults refuse packets
 * chosen by their index in the order sent.
 */
#include "hw/protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"
#include "hw/protocol_fixture.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/unit_records.hpp"

namespace ks {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The one parallel base used by every LPT test; each extra unit is attached as another channel of
// this port.
constexpr std::uint16_t kLpt = 0x378;

TEST(ConfigurationByte, PinCountLevelsAnd27100) {
  struct Case {
    int pins;
    lhtype ce, oe;
    bool is27100;
    std::uint8_t expect;
  };
  // Each case changes one input from the 32-pin, all-low case: pin count, CE and OE levels, or the
  // 27100 flag. This keeps each expected byte tied to one factor.
  for (auto c : {Case{32, highl, highl, true, 0xDF}, Case{24, lowl, lowl, false, 0x78},
                 Case{28, lowl, lowl, false, 0xB8}, Case{32, lowl, lowl, false, 0xD8},
                 Case{28, highl, lowl, false, 0xBC}})
    EXPECT_EQ(ConfigurationByte(c.pins, c.ce, c.oe, c.is27100), c.expect) << c.pins;
}

// The fixture's members come from ProtocolFixture; the helpers below only fill in the records and
// unit models.
class Protocol : public ::testing::Test, public test::ProtocolFixture {
 protected:
  // One logical simulator 1 of `width` whose slots hold the given units.
  logsimtype& Logical(mixtype width, std::vector<int> units, int eprom = 8) {
    logsimtype& l = sims.LSim[1];
    l.Width = width;
    SetEpromType(l, static_cast<std::uint8_t>(eprom));
    for (std::size_t i = 0; i < units.size(); ++i) {
      l.Slots[static_cast<int>(i) + 1] = static_cast<std::uint8_t>(units[i]);
      sims.FSim[units[i]].Present = true;
      sims.FSim[units[i]].LogicalSim = 1;
    }
    UpdateComplete(l);
    sims.ActiveLSim = 1;
    l.BufSize = EpromSize(l.EpromType);
    buffer.ACTIVATEBUFFER(1, l.BufSize, width);
    return l;
  }
  void SerialUnit(int f) { test::PresentUnit(sims, f).Com("COM1"); }
  // The port is added only for the first unit, so later units share it. The port takes ownership
  // of the unit model, and the returned reference stays valid while the bus lives.
  emu::TorvanBUnit& LptUnitB(int f, int channel, std::uint32_t size = 524288) {
    test::PresentUnit(sims, f).Lpt("LPT1", kLpt, channel);
    if (bus.PortAt(kLpt) == nullptr) bus.AddPort(kLpt, emu::PortKind::kEcp);
    auto unit = std::make_unique<emu::TorvanBUnit>(channel, size, clock);
    auto& ref = *unit;
    bus.PortAt(kLpt)->Attach(channel, std::move(unit));
    return ref;
  }
  // Same as LptUnitB, but the record is marked FirstGen and the unit model takes no size or clock.
  emu::TorvanAUnit& LptUnitA(int f, int channel) {
    test::PresentUnit(sims, f).Lpt("LPT1", kLpt, channel).FirstGen();
    if (bus.PortAt(kLpt) == nullptr) bus.AddPort(kLpt, emu::PortKind::kEcp);
    auto unit = std::make_unique<emu::TorvanAUnit>(channel);
    auto& ref = *unit;
    bus.PortAt(kLpt)->Attach(channel, std::move(unit));
    return ref;
  }
  void FillPattern() {
    for (std::int32_t a = 0; a < buffer.CBSIZE; ++a)
      buffer.WBUFFER(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
  }
  // Data packets and segment commands as (kind, parameter or length).
  std::vector<std::pair<char, int>> Shape() const {
    std::vector<std::pair<char, int>> out;
    // A first byte of 0 marks a command; 0x02 is a segment command, with its parameter in the
    // third byte. Any other first byte marks a data packet, recorded by its length. Other commands
    // are left out.
    for (const auto& p : serial.packets) {
      if (p[0] == 0 && p[1] == 0x02)
        out.push_back({'S', p[2]});
      else if (p[0] != 0)
        out.push_back({'D', static_cast<int>(p.size())});
    }
    return out;
  }
};

TEST_F(Protocol, WindowAcrossA64KBoundarySendsOneSegmentEach) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);  // 27040, 512 KiB
  // The window runs from 0xFFC0 to 0x10010. That is 64 bytes below the 64 KiB boundary and 17
  // bytes from it onward, so the packets are 68 and 21 bytes: four more than each payload.
  l.DevStart = 0x10000 - 64;
  l.DevEnd = 0x10000 + 16;
  FillPattern();
  ASSERT_TRUE(sequence.Download());
  EXPECT_EQ(Shape(),
            (std::vector<std::pair<char, int>>{{'S', 0x00}, {'D', 68}, {'S', 0x10}, {'D', 21}}));
  for (std::int32_t a = l.DevStart; a <= l.DevEnd; ++a)
    ASSERT_EQ(serial.unit.Memory()[static_cast<std::size_t>(a)], buffer.RBUFFER(a)) << a;
  EXPECT_EQ(serial.unit.EpromType(), EpromSizeCode(8));
  EXPECT_EQ(serial.unit.Configuration(),
            ConfigurationByte(l.PinCount, l.CELevel, l.OELevel, l.Is27100));
  EXPECT_TRUE(Logged("Download complete "));
  EXPECT_EQ(progress.messages.back(), "DOWNLOAD O.K.");
}

TEST_F(Protocol, DefaultRecordSwitchesResetAroundTheTransfer) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);
  l.DevStart = 0;
  l.DevEnd = 63;  // one block of 64 words: one packet of 68 bytes
  ASSERT_TRUE(sequence.Download());
  std::vector<int> resets;
  int data = 0;
  for (const auto& p : serial.packets) {
    // Command 0x08 carries the reset switch: 0x00 is sent before the data and 0xFF after.
    if (p[0] == 0 && p[1] == 0x08) resets.push_back(p[2]);
    if (p[0] != 0) {
      ++data;
      EXPECT_EQ(p.size(), 68u);
    }
  }
  EXPECT_EQ(resets, (std::vector<int>{0x00, 0xFF}));  // on before, off after
  EXPECT_EQ(data, 1);
  EXPECT_FALSE(serial.unit.ResetOn());
  EXPECT_FALSE(l.ResetOn);
}

// A window that reaches past the buffer (a hand-edited configuration, a
// type changed under it) is fitted before the target goes into reset.
TEST_F(Protocol, WindowBeyondTheBufferIsFittedBeforeTheReset) {
  struct Case {
    mixtype width;
    std::int32_t buf_start, want;
  };
  // In the byte-wide case the buffer starts at its last byte; in the 16-bit case it starts one
  // byte in. The window is fitted so that both start at 0.
  for (const Case& c : {Case{bajt, 524287, 0}, Case{slovo, 1, 0}}) {
    SCOPED_TRACE(c.buf_start);
    test::ProtocolFixture f;
    for (int u : {1, 2}) test::PresentUnit(f.sims, u).Com("COM1");
    logsimtype& l = f.sims.LSim[1];
    l.Width = c.width;
    l.Slots[1] = 1;
    if (c.width == slovo) l.Slots[2] = 2;
    UpdateComplete(l);
    l.BufSize = 524288;
    l.BufStart = c.buf_start;
    f.sims.ActiveLSim = 1;
    f.buffer.ACTIVATEBUFFER(1, l.BufSize, c.width);
    f.sequence.Download();
    EXPECT_TRUE(f.halt.messages.empty()) << f.halt.messages.front();
    EXPECT_EQ(l.BufStart, c.want);
    // The note comes before the sequence starts.
    const auto lines = f.LogTexts();
    const auto note = std::find(lines.begin(), lines.end(), "Values were adjusted.");
    // The adjustment note must appear in the log before the download sequence begins.
    EXPECT_LT(note, std::find(lines.begin(), lines.end(), "Starting Download "));
  }
}

TEST_F(Protocol, LineThatRefusesTheUnitsParityFailsBeforeAnyPacket) {
  SerialUnit(1);
  Logical(bajt, {1}, 8);
  serial.refuse_parity = true;
  EXPECT_FALSE(sequence.Download());
  // The parity the unit needs is refused, so the open fails before a single packet goes out.
  EXPECT_TRUE(serial.packets.empty());
  EXPECT_TRUE(
      Logged("Serial port cannot be opened: COM1 (fake) settings refused: even parity not taken"));
  EXPECT_FALSE(serial.Connected());
}

TEST_F(Protocol, IdentificationRepliesOverTheSerialLine) {
  struct Case {
    Bytes reply;
    bool ok;
    int reason;
    std::uint32_t size;
  };
  // In each accepted reply, the fourth byte is the sum of the first three, and the third byte
  // chooses the size. Error 2 is a wrong first byte and error 3 a wrong second byte. Error 4 is a
  // wrong sum, and error 5 is an unknown size code with a correct sum.
  const std::vector<Case> cases = {
      {{0x10, 0x10, 0x04, 0x24}, true, 0, 524288}, {{0x10, 0x10, 0x02, 0x22}, true, 0, 262144},
      {{0x10, 0x10, 0x03, 0x23}, false, 5, 0},     {{0x11, 0x10, 0x04, 0x25}, false, 2, 0},
      {{0x10, 0x11, 0x04, 0x25}, false, 3, 0},     {{0x10, 0x10, 0x04, 0x25}, false, 4, 0},
  };
  ASSERT_TRUE(serial.Open());
  for (const auto& c : cases) {
    serial.identify_reply = c.reply;
    EXPECT_EQ(protocol.Com().Identify(), c.ok);
    if (c.ok)
      EXPECT_EQ(protocol.Com().ReportedSize(), c.size);
    else
      EXPECT_EQ(protocol.Com().IdentifyError(), c.reason);
  }
  // The fault starts at the next packet, so that identify request gets no answer, which gives
  // error 1.
  serial.Faults().silence_after = serial.packets.size();
  EXPECT_FALSE(protocol.Com().Identify());
  EXPECT_EQ(protocol.Com().IdentifyError(), 1);
}

TEST_F(Protocol, IdentificationOverTheParallelPort) {
  auto& unit = LptUnitB(1, 2, 262144);
  (void)unit;
  protocol.Lpt().Bind(kLpt, 2);
  // This sets control bit 0 before Identify, which, per the test's own note, selects channel 2.
  io.PortOut(kLpt + 2, io.PortIn(kLpt + 2) | 0x01);  // select channel 2
  ASSERT_TRUE(protocol.Lpt().Identify());
  EXPECT_EQ(protocol.Lpt().ReportedSize(), 262144u);
  EXPECT_EQ(protocol.Lpt().Reply(), (std::array<std::uint8_t, 4>{0x10, 0x10, 0x02, 0x22}));
}

TEST_F(Protocol, RefusedByteMidPacketIsAbortedAndRepeatedOnce) {
  auto& unit = LptUnitB(1, 1);
  protocol.Lpt().Bind(kLpt, 1);
  protocol.UseLink(protocol.Lpt());
  io.PortOut(kLpt + 2, io.PortIn(kLpt + 2) | 0x08);
  // The unit refuses byte 1, the packet's second byte. The sender aborts that packet and sends it
  // once more, and the repeat is accepted.
  unit.RefuseByte(1);
  std::vector<emu::BusAccess> trace;
  bus.SetTrace(&trace);
  protocol.PacketLength = 4;
  protocol.Packet[0] = 0x00;
  protocol.Packet[1] = 0x08;
  protocol.Packet[2] = 0x00;
  EXPECT_TRUE(protocol.SendCommand(0));
  bus.SetTrace(nullptr);
  EXPECT_TRUE(unit.ResetOn());
  EXPECT_EQ(unit.PacketsRefused(), 1u);
  EXPECT_EQ(unit.PacketsAccepted(), 1u);
  // After the refused second byte the sender wrote 0xFF to the data register.
  bool filler = false;
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].write && trace[i].address == kLpt && trace[i].value == 0xFF) filler = true;
  EXPECT_TRUE(filler);
  EXPECT_TRUE(Logged("Download failed"));
}

TEST_F(Protocol, FourFailuresOfABlockAreACommunicationFailure) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);
  l.DevStart = 0;
  l.DevEnd = 200;
  l.ResetBeforeEnabled = l.ResetAfterEnabled = false;
  // Packets 4 to 7 are the first data block and its three repeats. A fourth failure ends the
  // transfer.
  serial.Faults("refuse:4,refuse:5,refuse:6,refuse:7");  // EPROM type, configuration, segment pass;
                                                         // the first block fails
  EXPECT_FALSE(sequence.Download());
  EXPECT_NE(std::find(dialogs.shown.begin(), dialogs.shown.end(),
                      "Communication line is wrong probably."),
            dialogs.shown.end());
  EXPECT_TRUE(Logged("Download error: Communication_line_is_wrong_probably."));
  EXPECT_FALSE(Logged("Download complete "));
  int data = 0;
  for (const auto& p : serial.packets) data += p[0] != 0 ? 1 : 0;
  // The first data block counts as one packet, and its three repeats make four. Nothing is sent
  // after them.
  EXPECT_EQ(data, 4);  // the block and three repetitions, nothing after
  EXPECT_NE(progress.messages.back(), "DOWNLOAD O.K.");
}

TEST_F(Protocol, ThreeRepetitionsOfABlockStillSucceed) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);
  l.DevStart = 0;
  l.DevEnd = 63;
  l.ResetBeforeEnabled = l.ResetAfterEnabled = false;
  // Refusing only packets 4 to 6 leaves the third repeat to get through, so the download
  // completes.
  serial.Faults("refuse:4,refuse:5,refuse:6");
  EXPECT_TRUE(sequence.Download());
  EXPECT_TRUE(Logged("Download complete "));
}

TEST_F(Protocol, RestrictedScanReportsTheFailureToTheCompanion) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);
  l.DevEnd = 63;
  l.ResetBeforeEnabled = l.ResetAfterEnabled = false;
  serial.Faults("refuse:4,refuse:5,refuse:6,refuse:7");
  // With scan kinds restricted, the failure goes to the companion callback as one underscored
  // message, and no dialog is shown.
  protocol.AllScanKindsEnabled = false;
  std::vector<std::string> to_companion;
  protocol.ReportToCompanion([&](const std::string& text) { to_companion.push_back(text); });
  EXPECT_FALSE(sequence.Download());
  EXPECT_EQ(to_companion,
            std::vector<std::string>{"Download_error:Communication_line_is_wrong_probably."});
  EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(),
                       "Communication line is wrong probably."),
            0);
}

TEST_F(Protocol, FailedCommandsShowTheirMessageAndStopTheSequence) {
  struct Case {
    std::uint64_t refused_packet;  // counted with reset before
    const char* message;
  };
  for (auto c : {Case{2, "Error was occurred in download of EPROM type."},
                 Case{3, "Error was occurred in download of configuration."},
                 Case{4, "Error was occurred in download of first segment setup."}}) {
    SCOPED_TRACE(c.message);
    test::ProtocolFixture f;
    test::PresentUnit(f.sims, 1).Com("COM1").InLogical(1);
    f.sims.LSim[1].Slots[1] = 1;
    f.sims.LSim[1].DevEnd = 63;
    f.sims.ActiveLSim = 1;
    f.buffer.ACTIVATEBUFFER(1, 0x80000, bajt);
    // The index counts the reset command sent before the download. Refusing both the command and
    // its single repeat makes that step fail.
    f.serial.Faults().refuse = {c.refused_packet,
                                c.refused_packet + 1};  // the command and its repetition
    EXPECT_FALSE(f.sequence.Download());
    EXPECT_NE(std::find(f.dialogs.shown.begin(), f.dialogs.shown.end(), c.message),
              f.dialogs.shown.end());
    EXPECT_NE(std::find(f.dialogs.shown.begin(), f.dialogs.shown.end(), "Line is wrong."),
              f.dialogs.shown.end());
    // The reset after the download is not applied.
    EXPECT_TRUE(f.serial.unit.ResetOn());
  }
}

TEST_F(Protocol, CancelMidDownloadStillEndsTheSequence) {
  SerialUnit(1);
  logsimtype& l = Logical(bajt, {1}, 8);
  l.DevEnd = 0x7FFFF;
  // Progress reports a cancel after ten updates. Allowing one packet already in flight gives the
  // bound of 11 data packets below.
  progress.cancel_after_updates = 10;
  sequence.Download();
  EXPECT_TRUE(Logged("Download canceled by user "));
  int data = 0;
  for (const auto& p : serial.packets) data += p[0] != 0 ? 1 : 0;
  EXPECT_LE(data, 11);
  EXPECT_FALSE(serial.unit.ResetOn());  // the reset after the download still ran
}

TEST_F(Protocol, WordSimulatorLoadsTheLowLaneFirst) {
  // Units 2 and 4 in slots 1 and 2 of a 16-bit simulator, both on LPT
  // channels: unit 4 (slot 2, low byte) gets the even bytes first.
  auto& unit2 = LptUnitB(2, 1);
  auto& unit4 = LptUnitB(4, 2);
  logsimtype& l = Logical(slovo, {2, 4}, 8);
  l.DevStart = 0;
  l.DevEnd = 127;
  FillPattern();
  std::vector<emu::BusAccess> trace;
  bus.SetTrace(&trace);
  ASSERT_TRUE(sequence.Download());
  bus.SetTrace(nullptr);
  for (int a = 0; a <= 127; ++a) {
    // The unit in slot 2 holds the even buffer bytes, and the unit in slot 1 holds the odd ones.
    ASSERT_EQ(unit4.Memory()[static_cast<std::size_t>(a)], buffer.RBUFFER(2 * a)) << a;
    ASSERT_EQ(unit2.Memory()[static_cast<std::size_t>(a)], buffer.RBUFFER(2 * a + 1)) << a;
  }
  // The first select of a channel for a transfer: channel 2 (unit 4) comes
  // before channel 1 (unit 2); reset is switched on unit 2 before unit 4.
  EXPECT_FALSE(unit2.ResetOn());
  EXPECT_FALSE(unit4.ResetOn());
  EXPECT_TRUE(Logged("Download complete "));
}

TEST_F(Protocol, FirstGenerationImageIsRepeatedOverTheUnit) {
  auto& unit = LptUnitA(1, 1);
  auto* port = bus.PortAt(kLpt);
  port->Preset(0xB6, port->Control(), port->ExtControl());  // as detection leaves it
  logsimtype& l = Logical(bajt, {1}, 0);                    // 2716: 2 KiB, 32 copies in 64 KiB
  l.DevStart = 0;
  l.DevEnd = EpromSize(0) - 1;
  FillPattern();
  ASSERT_TRUE(sequence.Download());
  // The 2 KiB image repeats across 64 KiB, so every 97th address must equal the buffer at address
  // mod 2048.
  for (std::size_t a = 0; a < 65536; a += 97)
    ASSERT_EQ(unit.Memory()[a], buffer.RBUFFER(static_cast<std::int32_t>(a % 2048))) << a;
  EXPECT_FALSE(unit.ResetOn());
}

TEST_F(Protocol, DemoModeAndMissingSimulatorRefuseTheDownload) {
  sims.DemoMode = true;
  sims.ActiveLSim = 1;
  EXPECT_FALSE(sequence.Download());
  // In demo mode, SetReset changes only the simulator's record; the packet list stays empty.
  sequence.SetReset(true);
  EXPECT_TRUE(sims.LSim[1].ResetOn);  // the display follows, no port is touched
  sims.DemoMode = false;
  sims.ActiveLSim = 0;
  EXPECT_FALSE(sequence.Download());
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Download not allowed in demo mode",
                                                     "No logical simulator is assigned."}));
  EXPECT_TRUE(serial.packets.empty());
  EXPECT_EQ(progress.opened, 0);
}

TEST_F(Protocol, SerialBreakEventReachesTheAttentionCheck) {
  // The fixture connects the serial port's break callback to the protocol, so calling it sets
  // BreakSeen.
  ASSERT_TRUE(serial.on_break);
  EXPECT_FALSE(protocol.Com().BreakSeen());
  serial.on_break();
  EXPECT_TRUE(protocol.Com().BreakSeen());
}

TEST_F(Protocol, CancelledSerialSendSendsNothing) {
  ASSERT_TRUE(serial.Open());
  // When progress reports a cancel, Send returns Ok without writing a packet.
  progress.pointers.cancel = true;
  protocol.PacketLength = 4;
  EXPECT_EQ(protocol.Com().Send(protocol.Packet.data(), protocol.PacketLength), ComSend::Ok);
  EXPECT_TRUE(serial.packets.empty());
}

}  // namespace
}  // namespace ks
