// torvan-emu run as its own process, driven through the program's termios
// serial port over the pseudo-terminal it creates.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/torvan_b_core.hpp"
#include "platform/termios_serial_port.hpp"
#include "support/emulator_process.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Runs the torvan-emu binary from the build's binary folder with the given arguments; Path() is
// the terminal the serial port opens.
class Emulator : public test::EmulatorProcess {
 public:
  explicit Emulator(const std::vector<std::string>& args)
      : EmulatorProcess(std::string(KS_BIN_DIR) + "/torvan-emu", args) {}
};

// Appends the checksum, sends the packet, then reads until answer_bytes bytes arrive or a wait of
// wait_ms passes with no input, so the result can be shorter than asked for or empty.
std::vector<std::uint8_t> Exchange(SerialPort& port, std::vector<std::uint8_t> packet,
                                   int answer_bytes, std::uint32_t wait_ms = 2000) {
  packet.push_back(emu::PacketChecksum(packet.data(), packet.size()));
  port.Write(packet.data(), static_cast<int>(packet.size()));
  std::vector<std::uint8_t> got;
  // Each wait restarts the wait_ms timeout, so a reply that goes silent is returned after one full
  // quiet interval.
  while (static_cast<int>(got.size()) < answer_bytes && port.WaitForInput(wait_ms)) {
    std::uint8_t b[8];
    const int n = port.Read(b, answer_bytes - static_cast<int>(got.size()));
    got.insert(got.end(), b, b + n);
  }
  return got;
}

TEST(TorvanEmu, AnswersLikeASerialUnitAndDumpsItsMemory) {
  const test::TempFolder dir("ks-emu");
  const fs::path dump = dir / "memory.bin";
  // refuse:3 makes the unit refuse the third packet it receives.
  Emulator emu({"--memory", "256K", "--dump", dump.string(), "--fault", "refuse:3"});
  ASSERT_FALSE(emu.Path().empty());
  TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
  port.SetBaudRate(115200);
  ASSERT_TRUE(port.Open()) << port.LastError();

  EXPECT_EQ(Exchange(port, {0x00, 0x10, 0x00}, 4),
            (std::vector<std::uint8_t>{0x10, 0x10, 0x02, 0x22}));
  // A one-byte answer equal to the packet's checksum (0x00+0x01+0x08 = 0x09) means the packet was
  // accepted.
  EXPECT_EQ(Exchange(port, {0x00, 0x01, 0x08}, 1), (std::vector<std::uint8_t>{0x09}));
  // The third packet is refused: the answer is not its checksum.
  const auto refused = Exchange(port, {0x00, 0x04, 0xD8}, 1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0], emu::PacketChecksum(std::vector<std::uint8_t>{0x00, 0x04, 0xD8}.data(), 3));
  // The refused configuration packet is sent again unchanged, which the summary counts as one
  // repeat.
  EXPECT_EQ(Exchange(port, {0x00, 0x04, 0xD8}, 1).size(), 1u);
  // Two bytes at address 0x0100, checked in the dump at 0x100 and 0x101.
  EXPECT_EQ(Exchange(port, {0x02, 0x00, 0x01, 0x5A, 0xA5}, 1).size(), 1u);
  port.Close();

  // Stop returns the unit's summary text, searched below for name=value fields.
  const std::string summary = emu.Stop();
  EXPECT_NE(summary.find("eprom-type=0x08"), std::string::npos) << summary;
  EXPECT_NE(summary.find("configuration=0xD8"), std::string::npos) << summary;
  EXPECT_NE(summary.find("packets-refused=1 repeats=1"), std::string::npos) << summary;
  std::ifstream in(dump, std::ios::binary);
  const std::vector<char> mem((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  // The dump is as long as the 256K given to --memory, 262144 bytes.
  ASSERT_EQ(mem.size(), 262144u);
  EXPECT_EQ(static_cast<std::uint8_t>(mem[0x100]), 0x5A);
  EXPECT_EQ(static_cast<std::uint8_t>(mem[0x101]), 0xA5);
}

std::vector<std::uint8_t> ReadDump(const fs::path& dump) {
  std::ifstream in(dump, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// A refused packet is not carried out; what the host sends again is counted.
TEST(TorvanEmu, RefusedPacketChangesNothingAndItsRepeatIsCounted) {
  const test::TempFolder dir("ks-emu");
  const fs::path dump = dir / "memory.bin";
  // Faults on the second and the fourth packet received.
  Emulator emu({"--memory", "256K", "--dump", dump.string(), "--fault", "refuse:2,refuse:4"});
  TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
  ASSERT_TRUE(port.Open()) << port.LastError();
  const std::vector<std::uint8_t> data_at_100 = {0x02, 0x00, 0x01, 0x5A, 0xA5};
  const std::vector<std::uint8_t> config = {0x00, 0x04, 0xD8};
  const std::uint8_t data_sum = emu::PacketChecksum(data_at_100.data(), data_at_100.size());
  const std::uint8_t config_sum = emu::PacketChecksum(config.data(), config.size());
  EXPECT_EQ(Exchange(port, {0x00, 0x01, 0x08}, 1), std::vector<std::uint8_t>{0x09});
  EXPECT_NE(Exchange(port, data_at_100, 1),
            std::vector<std::uint8_t>{data_sum});  // refused, not sent again
  // One byte, 0x11, at address 0x0200.
  EXPECT_EQ(Exchange(port, {0x01, 0x00, 0x02, 0x11}, 1).size(), 1u);
  EXPECT_NE(Exchange(port, config, 1), std::vector<std::uint8_t>{config_sum});  // refused ...
  EXPECT_EQ(Exchange(port, config, 1),
            std::vector<std::uint8_t>{config_sum});  // ... and sent again
  port.Close();

  const std::string summary = emu.Stop();
  EXPECT_NE(summary.find("configuration=0xD8"), std::string::npos) << summary;
  // Two refusals but one repeat: only the configuration packet was sent again right after its
  // refusal.
  EXPECT_NE(summary.find("packets-refused=2 repeats=1"), std::string::npos) << summary;
  const auto mem = ReadDump(dump);
  ASSERT_EQ(mem.size(), 262144u);
  EXPECT_EQ(mem[0x100], 0xFF);
  EXPECT_EQ(mem[0x101], 0xFF);
  EXPECT_EQ(mem[0x200], 0x11);
}

// A unit listens on one line; the host's rate on the terminal tells which.
TEST(TorvanEmu, AnswersOnlyOnItsLine) {
  // The unit's --line setting, the host's rate, and whether the unit should answer at that rate.
  struct Case {
    const char* line;
    std::uint32_t host_baud;
    bool answers;
  };
  const Case cases[] = {
      {"57600N", 57600, true},   {"57600N", 115200, false}, {"115200E", 115200, true},
      {"115200E", 57600, false}, {"auto", 57600, true},     {"auto", 115200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.host_baud));
    Emulator emu({"--line", c.line, "--pace"});
    TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
    port.SetBaudRate(c.host_baud);
    // Even parity at 115200 and none at 57600, matching the line names 115200E and 57600N.
    port.SetParity(c.host_baud == 115200 ? SerialParity::Even : SerialParity::None);
    ASSERT_TRUE(port.Open()) << port.LastError();
    // A short 300 ms wait where silence is expected keeps the failing cases quick.
    const auto reply = Exchange(port, {0x00, 0x10, 0x00}, 4, c.answers ? 2000 : 300);
    const std::string host_line = c.host_baud == 115200 ? "115200E" : "57600N";
    if (c.answers) {
      // With no --memory given the reply carries 0x04, the same size byte the other tests expect
      // from a 512 KiB unit.
      EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x10, 0x10, 0x04, 0x24}));
      // 64 data bytes: 68 frames on the line, timed at the host's rate.
      std::vector<std::uint8_t> block = {64, 0x00, 0x00};
      // Count 64, address 0x0000, then 64 bytes of 0x33: 67 bytes, and Exchange adds the checksum.
      block.resize(67, 0x33);
      EXPECT_EQ(Exchange(port, block, 1).size(), 1u);
    } else {
      EXPECT_TRUE(reply.empty());
    }
    port.Close();
    const std::string summary = emu.Stop();
    if (c.answers) {
      EXPECT_NE(summary.find("line=" + host_line), std::string::npos) << summary;
      EXPECT_NE(summary.find("wrong-rate=0"), std::string::npos) << summary;
      const std::size_t at = summary.find("seconds=");
      ASSERT_NE(at, std::string::npos) << summary;
      // Bits per frame: start, 8 data, parity and stop make 11 at 115200E; start, 8 data and stop
      // make 10 at 57600N. At 57600, 67 frames take 67*10/57600, about 11.6 ms.
      const double frame_s = c.host_baud == 115200 ? 11.0 / 115200 : 10.0 / 57600;
      // The 0.0005 margin allows for seconds being printed with three decimals.
      EXPECT_GE(std::stod(summary.substr(at + 8)) + 0.0005, 67 * frame_s) << summary;
    } else {
      EXPECT_NE(summary.find("line=none"), std::string::npos) << summary;
      // All four bytes of the identify packet arrived at a rate the unit does not listen on.
      EXPECT_NE(summary.find("wrong-rate=4"), std::string::npos) << summary;
    }
  }
}

TEST(TorvanEmu, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* out;  // expected in standard output or error
  };
  const Case cases[] = {
      {{"--help"}, 0, "--line"},
      {{"--version"}, 0, "torvan-emu "},
      {{"--line", "115200N"}, 2, "--line takes 57600N, 115200E or auto"},
      {{"--pace", "115200"}, 2, "unknown option 115200"},
      {{"--fault", "refuse:0"}, 2, "bad fault refuse:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string cmd = std::string(KS_BIN_DIR) + "/torvan-emu";
    // Each argument is single-quoted for the shell that popen starts.
    for (const auto& a : c.args) cmd += " '" + a + "'";
    // An empty pipe for input: a unit that starts after all ends at once.
    cmd = ": | " + cmd + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int status = pclose(p);
    // pclose returns a wait status, so WEXITSTATUS extracts the exit code.
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << out;
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
  }
}

TEST(TorvanEmu, SilenceAfterNPackets) {
  // silence:1 lets the unit answer one packet and then stop answering.
  Emulator emu({"--fault", "silence:1"});
  TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Exchange(port, {0x00, 0x08, 0x00}, 1).size(), 1u);
  // This Exchange returns empty only after its full 2000 ms wait.
  EXPECT_TRUE(Exchange(port, {0x00, 0x08, 0xFF}, 1).empty());
}

}  // namespace
}  // namespace ks
