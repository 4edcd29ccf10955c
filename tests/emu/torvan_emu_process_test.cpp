// torvan-emu run as its own process, driven through the program's termios
// serial port over the pseudo-terminal it creates.
#include <gtest/gtest.h>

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

namespace ks {
namespace {

namespace fs = std::filesystem;

class Emulator : public test::EmulatorProcess {
 public:
  explicit Emulator(const std::vector<std::string>& args)
      : EmulatorProcess(std::string(KS_BIN_DIR) + "/torvan-emu", args) {}
};

std::vector<std::uint8_t> Exchange(SerialPort& port, std::vector<std::uint8_t> packet, int answer_bytes) {
  packet.push_back(emu::PacketChecksum(packet.data(), packet.size()));
  port.Write(packet.data(), static_cast<int>(packet.size()));
  std::vector<std::uint8_t> got;
  while (static_cast<int>(got.size()) < answer_bytes && port.WaitForInput(2000)) {
    std::uint8_t b[8];
    const int n = port.Read(b, answer_bytes - static_cast<int>(got.size()));
    got.insert(got.end(), b, b + n);
  }
  return got;
}

TEST(TorvanEmu, AnswersLikeASerialUnitAndDumpsItsMemory) {
  const fs::path dump = fs::temp_directory_path() / ("ks-emu-" + std::to_string(getpid()) + ".bin");
  Emulator emu({"--memory", "256K", "--dump", dump.string(), "--fault", "refuse:3"});
  ASSERT_FALSE(emu.Path().empty());
  TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
  port.SetBaudRate(115200);
  ASSERT_TRUE(port.Open()) << port.LastError();

  EXPECT_EQ(Exchange(port, {0x00, 0x10, 0x00}, 4), (std::vector<std::uint8_t>{0x10, 0x10, 0x02, 0x22}));
  EXPECT_EQ(Exchange(port, {0x00, 0x01, 0x08}, 1), (std::vector<std::uint8_t>{0x09}));
  // The third packet is refused: the answer is not its checksum.
  const auto refused = Exchange(port, {0x00, 0x04, 0xD8}, 1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0], emu::PacketChecksum(std::vector<std::uint8_t>{0x00, 0x04, 0xD8}.data(), 3));
  EXPECT_EQ(Exchange(port, {0x00, 0x04, 0xD8}, 1).size(), 1u);
  EXPECT_EQ(Exchange(port, {0x02, 0x00, 0x01, 0x5A, 0xA5}, 1).size(), 1u);
  port.Close();

  const std::string summary = emu.Stop();
  EXPECT_NE(summary.find("eprom-type=0x08"), std::string::npos) << summary;
  EXPECT_NE(summary.find("configuration=0xD8"), std::string::npos) << summary;
  EXPECT_NE(summary.find("packets-refused=1"), std::string::npos) << summary;
  std::ifstream in(dump, std::ios::binary);
  const std::vector<char> mem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(mem.size(), 262144u);
  EXPECT_EQ(static_cast<std::uint8_t>(mem[0x100]), 0x5A);
  EXPECT_EQ(static_cast<std::uint8_t>(mem[0x101]), 0xA5);
  fs::remove(dump);
}

TEST(TorvanEmu, SilenceAfterNPackets) {
  Emulator emu({"--fault", "silence:1"});
  TermiosSerialPort port([&](const std::string&) { return emu.Path(); });
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(Exchange(port, {0x00, 0x08, 0x00}, 1).size(), 1u);
  EXPECT_TRUE(Exchange(port, {0x00, 0x08, 0xFF}, 1).empty());
}

}  // namespace
}  // namespace ks
