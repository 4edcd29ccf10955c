/*
 * Tests the fault plan parser and the serial unit line that uses a plan. ParseFaultPlan reads a
 * comma list of refuse, drop and silence items and reports the first bad item. SerialUnitLine
 * takes the host's bytes one at a time and appends any answer to a vector. The tests feed it whole
 * packets and check the answers, its counters and the reset changes its core saw.
 */
#include "emu/fault_plan.hpp"

#include <gtest/gtest.h>

#include "emu/serial_unit_line.hpp"

namespace ks::emu {
namespace {

TEST(FaultPlan, ParsesTheListOrNamesTheBadItem) {
  struct Case {
    const char* text;
    bool ok;
    std::set<std::uint64_t> refuse, drop;
    std::uint64_t silence;
    const char* error;
  };
  // Packet numbers start at 1, so refuse:0 is bad. A trailing comma adds no item and is accepted.
  const Case cases[] = {
      {"", true, {}, {}, 0, ""},
      {"refuse:3", true, {3}, {}, 0, ""},
      {"refuse:2,refuse:4,drop:7,silence:20", true, {2, 4}, {7}, 20, ""},
      {"refuse:0", false, {}, {}, 0, "bad fault refuse:0"},
      {"refuse:3,lose:4", false, {}, {}, 0, "bad fault lose:4"},
      {"drop", false, {}, {}, 0, "bad fault drop"},
      {"silence:x", false, {}, {}, 0, "bad fault silence:x"},
      {"refuse:1,", true, {1}, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FaultPlan plan;
    plan.refuse = {99};  // left as it was on failure
    std::string error;
    ASSERT_EQ(ParseFaultPlan(c.text, plan, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(plan.refuse, c.refuse);
      EXPECT_EQ(plan.drop, c.drop);
      EXPECT_EQ(plan.silence_after, c.silence);
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(plan.refuse, (std::set<std::uint64_t>{99}));
    }
  }
}

// Builds a four-byte packet: a leading 0x00, the code and the parameter, then PacketChecksum over
// those three bytes.
std::vector<std::uint8_t> Command(std::uint8_t code, std::uint8_t parameter) {
  std::vector<std::uint8_t> p{0x00, code, parameter, 0};
  p[3] = PacketChecksum(p.data(), 3);
  return p;
}

// What the host gets back for each packet, on a unit with the given faults.
std::vector<std::vector<std::uint8_t>> Answers(
    SerialUnitLine& line, const std::vector<std::vector<std::uint8_t>>& packets) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& p : packets) {
    std::vector<std::uint8_t> answer;
    // An empty answer after the last byte means the line sent nothing back for that packet.
    for (std::uint8_t b : p) line.Receive(b, answer);
    out.push_back(answer);
  }
  return out;
}

TEST(SerialUnitLine, EchoesTheChecksumItsComplementOrTheReply) {
  FaultPlan plan;
  plan.refuse = {2};
  plan.drop = {4};
  plan.silence_after = 5;
  SerialUnitLine line(524288, plan);
  const auto reset_on = Command(0x08, 0x00), reset_off = Command(0x08, 0xFF),
             identify = Command(0x10, 0x00);
  // Trace: packet 1 gets its checksum back. Packet 2 is refused and gets the complement. Packet 3
  // repeats it and is answered. Packet 4 is dropped. Packet 5 gets its checksum plus three reply
  // bytes. Packet 6 comes after silence_after=5 and gets nothing.
  const auto answers =
      Answers(line, {reset_on, reset_off, reset_off, identify, identify, reset_on});
  const std::uint8_t on_sum = reset_on[3], off_sum = reset_off[3];
  EXPECT_EQ(answers[0], (std::vector<std::uint8_t>{on_sum}));
  EXPECT_EQ(answers[1],
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(~off_sum)}));  // refused
  EXPECT_EQ(answers[2], (std::vector<std::uint8_t>{off_sum}));                  // the repetition
  EXPECT_TRUE(answers[3].empty());                                              // dropped
  EXPECT_EQ(answers[4], (std::vector<std::uint8_t>{identify[3], 0x10, 0x04, 0x24}));
  EXPECT_TRUE(answers[5].empty());  // silent after five packets
  // The refused packet was not carried out; the dropped one was.
  EXPECT_EQ(line.Core().ResetChanges(), (std::vector<bool>{true, false}));
  EXPECT_EQ(line.Packets(), 5u);
  EXPECT_EQ(line.Refused(), 1u);
  // Packets 3 and 5 each repeat the packet before them, so the line counts two repeats.
  EXPECT_EQ(line.Repeats(), 2u);
}

TEST(SerialUnitLine, ByteNoPacketStartsWithIsIgnoredUntilThePause) {
  SerialUnitLine line(262144);
  std::vector<std::uint8_t> answer;
  // After 0x41, the line reports a packet in progress but sends no answer until Pause ends it.
  for (std::uint8_t b : {0x41, 0x00, 0x08, 0x00}) line.Receive(b, answer);
  EXPECT_TRUE(line.InPacket());
  line.Receive(0x08, answer);
  EXPECT_TRUE(answer.empty());
  line.Pause();
  EXPECT_FALSE(line.InPacket());
  for (std::uint8_t b : Command(0x08, 0x00)) line.Receive(b, answer);
  EXPECT_EQ(answer.size(), 1u);
  EXPECT_EQ(line.Refused(), 1u);
  EXPECT_TRUE(line.Core().ResetOn());
}

}  // namespace
}  // namespace ks::emu
