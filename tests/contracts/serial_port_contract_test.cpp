// What the program relies on from a serial port (ComLink, detection, the
// download sequence), checked against every SerialPort: the fake unit the
// protocol tests talk to, the bench of lines detection tests scan, and the
// termios port over a pseudo-terminal with torvan-emu behind it, and the
// network port over ser2net exporting that pseudo-terminal (RFC 2217 and a
// raw socket).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.hpp"
#include "emu/torvan_b_core.hpp"
#include "hw/serial_port.hpp"
#include "hw/unit_link.hpp"
#include "platform/network_serial_port.hpp"
#include "platform/termios_serial_port.hpp"
#include "support/emulator_process.hpp"
#include "support/ser2net_process.hpp"
#include "support/serial_fakes.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// One implementation, set up with a unit answering behind `unit_name`.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual SerialPort& Port() = 0;
  // Milliseconds on the clock the port's WaitForInput waits on.
  virtual std::uint64_t NowMs() = 0;
  // Lets `ms` milliseconds pass on that clock.
  virtual void Idle(std::uint32_t ms) = 0;
  // Makes the unit's line refuse even parity; false when this line cannot.
  virtual bool RefuseEvenParity() { return false; }

  std::string unit_name = "COM1";
  std::string wrong_name;         // a name that cannot be opened
  std::string why_no_wrong_name;  // when there is none
  std::string why_no_refusal;     // when RefuseEvenParity() cannot be done
  std::uint32_t silence_ms = 30;  // how long to wait for nothing
};

// The fake unit is the line itself: any name reaches it.
class FakeUnitLine final : public SerialLine {
 public:
  FakeUnitLine() {
    why_no_wrong_name = "the fake unit is the line itself; every name reaches it";
    silence_ms = 2420;  // the protocol's answer time: free on a fake clock
  }
  SerialPort& Port() override { return unit_; }
  std::uint64_t NowMs() override { return clock_.Now(); }
  void Idle(std::uint32_t ms) override { clock_.Advance(ms); }
  bool RefuseEvenParity() override {
    unit_.refuse_parity = true;
    return true;
  }

 private:
  FakeClock clock_;
  test::FakeSerialUnit unit_{clock_};
};

// Detection's view: several named lines behind one port object.
class BenchLine final : public SerialLine {
 public:
  BenchLine() {
    unit_name = "COM2";
    wrong_name = "COM4";
    silence_ms = 2420;
    bench_.units["COM2"] = &unit_;
    bench_.open_errors["COM4"] = "/dev/ttyS3: in use by another program";
  }
  SerialPort& Port() override { return bench_; }
  std::uint64_t NowMs() override { return clock_.Now(); }
  void Idle(std::uint32_t ms) override { clock_.Advance(ms); }
  bool RefuseEvenParity() override {
    unit_.refuse_parity = true;
    return true;
  }

 private:
  FakeClock clock_;
  test::FakeSerialUnit unit_{clock_};
  test::SerialBench bench_{clock_};
};

// A line with a real process behind it: time is the machine's.
class RealTimeLine : public SerialLine {
 public:
  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void Idle(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// The real I/O path: termios over the pseudo-terminal torvan-emu sits behind.
class TermiosLine final : public RealTimeLine {
 public:
  TermiosLine() {
    unit_name = "COM7";
    wrong_name = "COM3";
    why_no_refusal =
        "a pseudo-terminal takes every rate and drops parity without refusing; the refusals "
        "of a real line are covered by CheckLineSettings";
  }
  SerialPort& Port() override { return port_; }

 private:
  test::EmulatorProcess emu_{std::string(KS_BIN_DIR) + "/torvan-emu", {}};
  TermiosSerialPort port_{
      [this](const std::string& name) { return name == "COM7" ? emu_.Path() : std::string(); }};
};

// A lab's line: torvan-emu's pseudo-terminal exported by ser2net, reached
// over the network.
class Ser2netLine final : public RealTimeLine {
 public:
  explicit Ser2netLine(test::Ser2netProcess::Mode mode) : mode_(mode) {
    unit_name = "COM9";
    wrong_name = "COM3";  // a port nobody listens on
    why_no_refusal =
        "ser2net takes every setting for a pseudo-terminal; a remote that refuses one is "
        "covered by the network port's own tests";
  }
  SerialPort& Port() override { return port_; }

 private:
  test::Ser2netProcess::Mode mode_;
  test::TempFolder folder_{"ks-ser2net"};
  test::EmulatorProcess emu_{std::string(KS_BIN_DIR) + "/torvan-emu", {}};
  test::Ser2netProcess ser2net_{emu_.Path(), "57600n81", mode_, folder_.path()};
  std::string nobody_ = "rfc2217://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  NetworkSerialPort port_{[this](const std::string& name) {
    return name == "COM9" ? ser2net_.Url(mode_) : name == "COM3" ? nobody_ : std::string();
  }};
};

struct SerialRow {
  const char* name;
  std::function<std::unique_ptr<SerialLine>()> make;
};

void PrintTo(const SerialRow& row, std::ostream* os) {
  *os << row.name;
}

class SerialPortContract : public ::testing::TestWithParam<SerialRow> {
 protected:
  void SetUp() override {
    line_ = GetParam().make();
    port_ = &line_->Port();
  }
  bool OpenUnit() {
    port_->SetPortName(line_->unit_name);
    return port_->Open();
  }
  // Waits up to 5 s for `n` answer bytes, in short slices as ComLink does.
  // A unit's answer may come in pieces: while part of it is there,
  // WaitForInput returns at once, so the line idles a little in between.
  void AwaitInput(int n) {
    const std::uint64_t start = line_->NowMs();
    while (port_->InputCount() < n && line_->NowMs() - start < 5000)
      if (port_->WaitForInput(20)) line_->Idle(1);
  }
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& packet, int answer_bytes) {
    EXPECT_EQ(port_->Write(packet.data(), static_cast<int>(packet.size())),
              static_cast<int>(packet.size()));
    AwaitInput(answer_bytes);
    std::vector<std::uint8_t> got(80);
    got.resize(static_cast<std::size_t>(port_->Read(got.data(), static_cast<int>(got.size()))));
    return got;
  }

  std::unique_ptr<SerialLine> line_;
  SerialPort* port_ = nullptr;
};

std::vector<std::uint8_t> WithSum(std::vector<std::uint8_t> bytes) {
  bytes.push_back(emu::PacketChecksum(bytes.data(), bytes.size()));
  return bytes;
}

TEST_P(SerialPortContract, OpensConnectsAndCloses) {
  EXPECT_FALSE(port_->Connected());
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  EXPECT_TRUE(port_->Connected());
  EXPECT_EQ(port_->LastError(), "");
  EXPECT_EQ(port_->PortName(), line_->unit_name);
  EXPECT_NE(port_->DisplayName().find(line_->unit_name), std::string::npos);
  port_->Close();
  EXPECT_FALSE(port_->Connected());
  port_->Close();  // twice is harmless
  EXPECT_FALSE(port_->Connected());
}

// Every packet is answered: its checksum when taken (0xFF included, which a
// termios line receives escaped), the complement of its last byte when the
// checksum is wrong, four bytes for the identify command.
TEST_P(SerialPortContract, PacketsAreAnsweredByTheUnitsRule) {
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  const auto identify = IdentifyPacket();
  const std::vector<std::uint8_t> id(identify.begin(), identify.end());
  const auto reply = Exchange(id, 4);
  ASSERT_EQ(reply.size(), 4u);
  std::array<std::uint8_t, 4> r{};
  std::copy(reply.begin(), reply.end(), r.begin());
  EXPECT_EQ(CheckIdentifyReply(r, identify[3]), ReplyFault::None);
  EXPECT_EQ(ReplyMemorySize(r), 524288u);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> packet;
    bool taken;
  };
  const Case cases[] = {
      {"command", WithSum({0x00, 0x01, 0x08}), true},
      {"data, checksum 0xFF", {0x01, 0x00, 0x00, 0xFE, 0xFF}, true},
      {"data bytes 0xFF", WithSum({0x02, 0x10, 0x00, 0xFF, 0xFF}), true},
      {"wrong checksum", {0x00, 0x01, 0x08, 0x0A}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint8_t sum = c.packet.back();
    EXPECT_EQ(Exchange(c.packet, 1),
              std::vector<std::uint8_t>{c.taken ? sum : static_cast<std::uint8_t>(~sum)});
  }
  EXPECT_FALSE(port_->TakeErrors().Any());
}

// ComLink waits until InputCount() says a byte is there, then reads it, and
// drains what is left by reading while InputCount() is positive.
TEST_P(SerialPortContract, InputCountAgreesWithRead) {
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  const auto identify = IdentifyPacket();
  ASSERT_EQ(port_->Write(identify.data(), 4), 4);
  AwaitInput(4);
  ASSERT_EQ(port_->InputCount(), 4);
  EXPECT_TRUE(port_->WaitForInput(0));  // something is waiting: no wait at all
  std::uint8_t b[8] = {};
  for (int none : {0, -1}) {  // no bytes asked for: none taken
    EXPECT_EQ(port_->Read(b, none), 0) << none;
    EXPECT_EQ(port_->Write(b, none), 0) << none;
  }
  ASSERT_EQ(port_->InputCount(), 4);
  EXPECT_EQ(port_->Read(b, 1), 1);
  EXPECT_EQ(b[0], identify[3]);
  EXPECT_EQ(port_->InputCount(), 3);
  EXPECT_EQ(port_->Read(b, 8), 3);
  EXPECT_EQ(port_->InputCount(), 0);
  EXPECT_EQ(port_->Read(b, 8), 0);
  EXPECT_EQ(port_->OutputCount(), 0);  // ComLink sends only when nothing is queued
}

TEST_P(SerialPortContract, WaitingForNothingReturnsFalseAfterTheWait) {
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  const std::uint64_t t0 = line_->NowMs();
  EXPECT_FALSE(port_->WaitForInput(line_->silence_ms));
  EXPECT_GE(line_->NowMs() - t0, line_->silence_ms);
  EXPECT_EQ(port_->InputCount(), 0);
  EXPECT_FALSE(port_->TakeErrors().Any());
}

TEST_P(SerialPortContract, SettingsReadBackWhatWasSet) {
  port_->SetPortName(line_->unit_name);
  port_->SetBaudRate(57600);
  port_->SetParity(SerialParity::None);
  EXPECT_EQ(port_->BaudRate(), 57600u);  // before the line is open
  EXPECT_EQ(port_->Parity(), SerialParity::None);
  ASSERT_TRUE(port_->Open()) << port_->LastError();
  EXPECT_EQ(port_->BaudRate(), 57600u);  // taken over at Open
  EXPECT_EQ(port_->Parity(), SerialParity::None);
  port_->BeginUpdate();
  port_->SetBaudRate(115200);
  port_->SetDataBits(8);
  port_->SetStopBits(1);
  port_->SetParity(SerialParity::Even);
  port_->SetRtsHandshake(true);
  port_->EndUpdate();
  EXPECT_EQ(port_->BaudRate(), 115200u);
  EXPECT_EQ(port_->Parity(), SerialParity::Even);
  EXPECT_EQ(port_->LastError(), "");
  EXPECT_FALSE(port_->TakeErrors().Any());
  port_->Close();
  ASSERT_TRUE(port_->Open()) << port_->LastError();  // kept across a reopen
  EXPECT_EQ(port_->BaudRate(), 115200u);
  EXPECT_EQ(port_->Parity(), SerialParity::Even);
}

// ComLink::Open logs LastError() after applying the unit's settings and
// gives the line up when it is not empty.
TEST_P(SerialPortContract, RefusedSettingsAreNamedInLastError) {
  if (!line_->RefuseEvenParity()) GTEST_SKIP() << line_->why_no_refusal;
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  port_->SetParity(SerialParity::Even);
  EXPECT_NE(port_->LastError(), "");
  port_->SetParity(SerialParity::None);
  EXPECT_EQ(port_->LastError(), "");
}

TEST_P(SerialPortContract, ClosedPortCarriesNothing) {
  const auto identify = IdentifyPacket();
  std::uint8_t b[8] = {};
  EXPECT_EQ(port_->Write(identify.data(), 4), 0);
  EXPECT_EQ(port_->InputCount(), 0);
  EXPECT_EQ(port_->Read(b, 8), 0);
  EXPECT_EQ(port_->OutputCount(), 0);
  EXPECT_FALSE(port_->WaitForInput(1));

  // Nothing written while closed reaches the unit, and nothing it said
  // before the close is still there after the next open.
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  ASSERT_EQ(port_->Write(identify.data(), 4), 4);
  AwaitInput(4);
  ASSERT_EQ(port_->InputCount(), 4);
  port_->Close();
  EXPECT_EQ(port_->InputCount(), 0);
  EXPECT_EQ(port_->Read(b, 8), 0);
  EXPECT_EQ(port_->Write(identify.data(), 4), 0);
  ASSERT_TRUE(port_->Open()) << port_->LastError();
  EXPECT_FALSE(port_->WaitForInput(line_->silence_ms));
  EXPECT_EQ(port_->InputCount(), 0);
}

TEST_P(SerialPortContract, ReopensAfterClose) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(OpenUnit()) << port_->LastError();
    EXPECT_EQ(Exchange(WithSum({0x00, 0x01, 0x08}), 1), std::vector<std::uint8_t>{0x09});
    port_->Close();
  }
}

TEST_P(SerialPortContract, WrongNameFailsWithAReason) {
  if (line_->wrong_name.empty()) GTEST_SKIP() << line_->why_no_wrong_name;
  port_->SetPortName(line_->wrong_name);
  EXPECT_FALSE(port_->Open());
  EXPECT_FALSE(port_->Connected());
  EXPECT_NE(port_->LastError(), "");

  // A failed open leaves no earlier line open behind it.
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  port_->SetPortName(line_->wrong_name);
  EXPECT_FALSE(port_->Open());
  EXPECT_FALSE(port_->Connected());
  EXPECT_NE(port_->LastError(), "");
  std::uint8_t b = 0;
  EXPECT_EQ(port_->Write(&b, 1), 0);
  // And the next good open clears the reason.
  ASSERT_TRUE(OpenUnit()) << port_->LastError();
  EXPECT_EQ(port_->LastError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SerialPortContract,
    ::testing::Values(
        SerialRow{"FakeSerialUnit", [] { return std::make_unique<FakeUnitLine>(); }},
        SerialRow{"SerialBench", [] { return std::make_unique<BenchLine>(); }},
        SerialRow{"TermiosOverTorvanEmu", [] { return std::make_unique<TermiosLine>(); }},
        SerialRow{
            "Rfc2217OverSer2net",
            [] { return std::make_unique<Ser2netLine>(test::Ser2netProcess::Mode::Rfc2217); }},
        SerialRow{"SocketOverSer2net",
                  [] { return std::make_unique<Ser2netLine>(test::Ser2netProcess::Mode::Raw); }}),
    [](const ::testing::TestParamInfo<SerialRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ks
