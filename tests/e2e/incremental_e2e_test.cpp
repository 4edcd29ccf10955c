// Incremental download with real processes: kestrosim offscreen with the
// setting on, a TORVAN-B(L) in torvan-emu behind a pseudo-terminal, and
// simctl on the companion's side loading files and asking for downloads.
// What the unit holds after an incremental download must be what a full
// download of the same image leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator_process.hpp"
#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/ser2net_process.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using ks::test::ReadText;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// A 27512 window: 1024 blocks of 64 bytes.
constexpr const char* kFullFirst = "Download complete (1024 of 1024 blocks sent) full download: ";

// A program folder with the setting on, a unit behind the link `tty` in it
// (or, `parallel`, a unit on the virtual parallel bus), and the program run as
// the companion's, driven by simctl.
class IncrementalHome {
 public:
  explicit IncrementalHome(bool parallel = false) : parallel_(parallel) {
    ks::test::FurnishProgramHome(KS_BIN_DIR, dir_);
    std::ofstream(dir_ / "kestrosim.INI", std::ios::binary)
        << "[Other options]\r\nIncremental download=1\r\n";
    for (int i = 0; i < 65536; ++i) image_.push_back(static_cast<std::uint8_t>(i * 13 + (i >> 9)));
  }
  ~IncrementalHome() {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    ks::test::RemoveSharedObjects(tag_ + ".");
  }

  // A new unit on the same terminal name (the one before must be stopped).
  void StartUnit(const Strings& extra = {}) {
    Strings args = {"--link", Tty(), "--dump", (dir_ / "unit.bin").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    unit_ =
        std::make_unique<ks::test::EmulatorProcess>(std::string(KS_BIN_DIR) + "/torvan-emu", args);
  }
  // Ends the unit: its summary line; its memory is in Memory() then.
  std::string StopUnit() {
    const std::string s = unit_->Stop();
    unit_.reset();
    return s;
  }
  Bytes Memory() const {
    const std::string m = ReadText(dir_ / (parallel_ ? "virtual-378-1.bin" : "unit.bin"));
    return Bytes(m.begin(), m.begin() + std::min<std::size_t>(m.size(), 65536));
  }

  bool StartProgram() {
    program_ = fork();
    if (program_ == 0) {
      Environment();
      ks::test::RedirectOutput(dir_ / "log.txt");
      Exec("kestrosim", {parallel_ ? "/TVBLPT" : "/TVBCOM", "/ZELKOR", "/SIZE27512"});
    }
    return WaitForLog("cmd to   ZELKOR: SIM_Found", 1);
  }
  int CloseProgram() {
    Simctl({"call", "CloseProgram", "--expect", "Closing SIM programm ...", "--timeout", "60000"});
    const int code = ks::test::WaitExit(program_);
    program_ = -1;
    return code;
  }

  // Writes `image` as the file, loads it and downloads it: the download's
  // closing log line.
  std::string LoadAndDownload(const Bytes& image) {
    ks::test::WriteIntelHex(dir_ / "image.hex", image);
    if (Simctl({"call", "LoadFile" + (dir_ / "image.hex").string(), "--expect", "LF_end",
                "--timeout", "60000"}) != 0)
      return "load failed";
    // 6: the download failed, which the closing line tells.
    const int rc = Simctl({"call", "Download", "--expect", "Download_end", "--timeout", "90000"});
    if (rc != 0 && rc != 6) return "download not answered";
    const std::string log = Log();
    const std::size_t at = log.rfind("Download c");
    if (at == std::string::npos) return "no closing line";
    return log.substr(at, log.find_first_of("\r\n", at) - at);
  }

  const Bytes& Image() const { return image_; }
  // The unit's terminal, and the line the program reaches it through (a
  // network address) instead of the terminal itself.
  std::string UnitTerminal() const { return Tty(); }
  void UseLine(const std::string& line) { line_ = line; }
  const std::filesystem::path& Dir() const { return dir_; }
  // What the virtual parallel unit saw, after the last download.
  std::string BusSummary() const { return ReadText(dir_ / "virtual.txt"); }
  std::string Log() const { return ReadText(dir_ / "log.txt"); }

 private:
  std::string Tty() const { return (dir_ / "ttyUNIT").string(); }
  int Count(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  bool WaitForLog(const std::string& text, int count) {
    return ks::test::PollWhileRunning(program_, [&] { return Count(text) >= count; }) ==
           ks::test::Polled::Done;
  }
  void Environment() const {
    const std::string com1 = "COM1=" + (line_.empty() ? Tty() : line_);
    ks::test::UseProgramEnvironment(dir_, tag_, parallel_ ? "" : com1.c_str());
    if (parallel_) {
      setenv("KESTROSIM_VIRTUAL_HW", "lpt:0x378=B512", 1);
      setenv("KESTROSIM_VIRTUAL_DUMP", (dir_ / "virtual").c_str(), 1);
    } else {
      unsetenv("KESTROSIM_VIRTUAL_HW");
    }
  }
  [[noreturn]] static void Exec(const char* program, const Strings& args) {
    ks::test::ExecProgram(std::string(KS_BIN_DIR) + "/" + program, args, 180);
  }
  int Simctl(const Strings& args) const {
    const pid_t pid = fork();
    if (pid == 0) {
      Environment();
      std::freopen("/dev/null", "w", stdout);
      Exec("simctl", args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool parallel_;
  std::string line_;
  std::string tag_ = "incr" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ks::test::TempFolder home_{"ks-incr"};
  fs::path dir_ = home_.path();
  Bytes image_;
  pid_t program_ = -1;
  std::unique_ptr<ks::test::EmulatorProcess> unit_;
};

Bytes Changed(Bytes image, std::size_t at) {
  image[at] ^= 0xA5;
  return image;
}

// Full download, one byte changed, incremental download: one data packet
// reaches the unit, which holds the new image as a full download leaves it.
TEST(IncrementalEndToEnd, OneChangedByteSendsOneBlock) {
  IncrementalHome home;
  home.StartUnit();
  ASSERT_TRUE(home.StartProgram()) << home.Log();
  EXPECT_EQ(home.LoadAndDownload(home.Image()), std::string(kFullFirst) + "simulators scanned");
  const Bytes changed = Changed(home.Image(), 0x1234);
  EXPECT_EQ(home.LoadAndDownload(changed), "Download complete (1 of 1024 blocks sent)");
  EXPECT_EQ(home.CloseProgram(), 0) << home.Log();
  const std::string summary = home.StopUnit();
  EXPECT_EQ(home.Memory(), changed);
  // 1024 blocks of the first download and the one of the second.
  EXPECT_NE(summary.find(" data-packets=1025"), std::string::npos) << summary;
  EXPECT_NE(summary.find("resets=on,off,on,off "), std::string::npos) << summary;
}

// The same on the virtual parallel bus, whose unit is identified as each
// download opens it.
TEST(IncrementalEndToEnd, ParallelUnitOnTheVirtualBus) {
  IncrementalHome home(true);
  ASSERT_TRUE(home.StartProgram()) << home.Log();
  EXPECT_EQ(home.LoadAndDownload(home.Image()), std::string(kFullFirst) + "simulators scanned");
  const Bytes changed = Changed(home.Image(), 0xFFFF);
  EXPECT_EQ(home.LoadAndDownload(changed), "Download complete (1 of 1024 blocks sent)");
  EXPECT_EQ(home.Memory(), changed);
  const std::string summary = home.BusSummary();
  EXPECT_NE(summary.find(" data-packets=1025"), std::string::npos) << summary;
  EXPECT_NE(summary.find("resets=on,off,on,off "), std::string::npos) << summary;
  EXPECT_EQ(home.CloseProgram(), 0) << home.Log();
}

// A unit that was stopped and started again on the same terminal name holds
// nothing of the first download: the program sees a new device behind the
// name and sends every block.
// A network line is let go after every download, and while it is, another
// program may download through the same export: the next download never
// trusts the record and sends every block, saying why.
TEST(IncrementalEndToEnd, ANetworkLineConnectedAnewGetsEveryBlock) {
  if (!ks::test::Ser2netInstalled()) GTEST_SKIP() << "ser2net is not installed";
  IncrementalHome home;
  home.StartUnit({"--line", "115200E"});
  ks::test::Ser2netProcess ser2net(home.UnitTerminal(), "115200e81",
                                   ks::test::Ser2netProcess::Mode::Rfc2217, home.Dir());
  home.UseLine(ser2net.Url(ks::test::Ser2netProcess::Mode::Rfc2217));
  ASSERT_TRUE(home.StartProgram());
  EXPECT_EQ(home.LoadAndDownload(home.Image()), std::string(kFullFirst) + "simulators scanned");
  Bytes changed = home.Image();
  changed[100] ^= 0xFF;
  EXPECT_EQ(home.LoadAndDownload(changed), std::string(kFullFirst) + "network line connected anew");
  EXPECT_EQ(home.CloseProgram(), 0) << home.Log();
  home.StopUnit();
  EXPECT_EQ(home.Memory(), changed);
}

TEST(IncrementalEndToEnd, RestartedUnitGetsEveryBlock) {
  IncrementalHome home;
  home.StartUnit();
  ASSERT_TRUE(home.StartProgram()) << home.Log();
  EXPECT_EQ(home.LoadAndDownload(home.Image()), std::string(kFullFirst) + "simulators scanned");
  home.StopUnit();
  home.StartUnit();
  const Bytes changed = Changed(home.Image(), 0x8000);
  EXPECT_EQ(home.LoadAndDownload(changed), std::string(kFullFirst) + "unit or its line changed");
  EXPECT_EQ(home.CloseProgram(), 0) << home.Log();
  const std::string summary = home.StopUnit();
  EXPECT_EQ(home.Memory(), changed);
  EXPECT_NE(summary.find(" data-packets=1024"), std::string::npos) << summary;
}

// A download that failed on the line after one changed block had landed:
// the next download, of the image the unit had before, sends every block
// (an incremental one would find nothing changed and leave that block).
TEST(IncrementalEndToEnd, CommunicationErrorInThePreviousDownload) {
  IncrementalHome home;
  // Packets: the baud probe and identification of the scan (1, 2); the first
  // download: reset on, EPROM type, configuration, segment, 1024 blocks,
  // reset off (3..1031); the second: reset on, EPROM type, configuration,
  // segment, the first changed block (1032..1036), then the second changed
  // block refused four times (1037..1040).
  home.StartUnit({"--fault", "refuse:1037,refuse:1038,refuse:1039,refuse:1040"});
  ASSERT_TRUE(home.StartProgram()) << home.Log();
  EXPECT_EQ(home.LoadAndDownload(home.Image()), std::string(kFullFirst) + "simulators scanned");
  Bytes two = Changed(Changed(home.Image(), 0x100), 0x9000);
  EXPECT_EQ(home.LoadAndDownload(two), "Download canceled by user ");
  EXPECT_NE(home.Log().find("Download error: Communication_line_is_wrong_probably."),
            std::string::npos)
      << home.Log();
  EXPECT_EQ(home.LoadAndDownload(home.Image()),
            std::string(kFullFirst) + "communication error in the last download");
  EXPECT_EQ(home.CloseProgram(), 0) << home.Log();
  const std::string summary = home.StopUnit();
  EXPECT_EQ(home.Memory(), home.Image());
  EXPECT_NE(summary.find("packets-refused=4 "), std::string::npos) << summary;
}

}  // namespace
