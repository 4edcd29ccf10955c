// Watch mode in the whole program: kestrosim on a virtual parallel unit with
// watch mode on in its configuration; a new image written over the loaded
// file reaches the unit without any command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using ks::test::Count;
using ks::test::ReadFile;
using ks::test::ReadText;
using Bytes = std::vector<std::uint8_t>;

Bytes Image(int seed) {
  Bytes b(2048);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 31 + (i >> 5));
  return b;
}

// The program running in a folder of its own with a virtual unit at 0x378
// whose memory and summary are written after every download.
class WatchedProgram {
 public:
  WatchedProgram() {
    ks::test::FurnishProgramHome(KS_BIN_DIR, dir_);
    std::ofstream(dir_ / "kestrosim.INI", std::ios::binary) << "[Files]\r\nWatchMode=1\r\n";
    ks::test::WriteIntelHex(File(), Image(0));
  }
  ~WatchedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ks::test::RemoveSharedObjects(registry_);
  }

  void Start() {
    const fs::path log = dir_ / "log.txt";
    pid_ = fork();
    if (pid_ == 0) {
      ks::test::UseProgramEnvironment(dir_, registry_);
      setenv("KESTROSIM_VIRTUAL_HW", "lpt:0x378=B512", 1);
      setenv("KESTROSIM_VIRTUAL_DUMP", (dir_ / "virtual").c_str(), 1);
      ks::test::RedirectOutput(log);
      // A slow build needs minutes for the cycles.
      ks::test::ExecProgram(std::string(KS_BIN_DIR) + "/kestrosim",
                            {"/TVBLPT", "/FILE" + File().string()}, 600);
    }
  }

  // Polls until `done` holds (false when the program ended first or after
  // a minute).
  bool WaitFor(const std::function<bool()>& done) {
    const ks::test::Polled r = ks::test::PollWhileRunning(pid_, done);
    if (r == ks::test::Polled::Ended) pid_ = -1;
    return r == ks::test::Polled::Done;
  }
  bool WaitForCount(const std::string& text, std::size_t n) {
    return WaitFor([&] { return Count(Log(), text) >= n; });
  }

  int Stop() {
    kill(pid_, SIGTERM);
    const int code = ks::test::WaitExit(pid_);
    pid_ = -1;
    return code;
  }

  fs::path File() const { return dir_ / "image.hex"; }
  const fs::path& Dir() const { return dir_; }
  std::string Log() const { return ReadText(dir_ / "log.txt"); }
  Bytes Memory() const { return ReadFile(dir_ / "virtual-378-1.bin"); }
  std::string Summary() const { return ReadText(dir_ / "virtual.txt"); }
  static Bytes Expected(const Bytes& image) { return ks::test::PaddedImage(image, 524288); }

 private:
  std::string registry_ = "e2e" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ks::test::TempFolder home_{"ks-e2e"};
  fs::path dir_ = home_.path();
  pid_t pid_ = -1;
};

std::string Resets(std::size_t cycles) {
  std::string r;
  for (std::size_t i = 0; i < cycles; ++i) r += i == 0 ? "on,off" : ",on,off";
  return "resets=" + r + " ";
}

constexpr const char* kCycle = "Watch: downloaded in ";

TEST(WatchEndToEnd, NewImagesReachTheUnitWrittenInPlaceOrRenamed) {
  WatchedProgram p;
  p.Start();
  ASSERT_TRUE(p.WaitForCount("Watching " + p.File().string(), 1)) << p.Log();
  EXPECT_EQ(Count(p.Log(), "Starting Download "), 0u) << p.Log();

  // Rewritten in place.
  ks::test::WriteIntelHex(p.File(), Image(1));
  ASSERT_TRUE(p.WaitForCount(kCycle, 1)) << p.Log();
  EXPECT_EQ(p.Memory(), WatchedProgram::Expected(Image(1)));
  EXPECT_NE(p.Summary().find(Resets(1)), std::string::npos) << p.Summary();

  // A new file renamed over it.
  ks::test::WriteIntelHex(p.Dir() / "image.tmp", Image(2));
  fs::rename(p.Dir() / "image.tmp", p.File());
  ASSERT_TRUE(p.WaitForCount(kCycle, 2)) << p.Log();
  EXPECT_EQ(p.Memory(), WatchedProgram::Expected(Image(2)));
  EXPECT_NE(p.Summary().find(Resets(2)), std::string::npos) << p.Summary();

  // Three writes in a row: at most two cycles, and the unit ends with the last.
  for (int n : {3, 4, 5}) ks::test::WriteIntelHex(p.File(), Image(n));
  ASSERT_TRUE(p.WaitFor([&] { return p.Memory() == WatchedProgram::Expected(Image(5)); }))
      << p.Log();
  EXPECT_EQ(p.Stop(), 0) << p.Log();
  const std::string log = p.Log();
  const std::size_t cycles = Count(log, kCycle);
  EXPECT_GE(cycles, 3u) << log;
  EXPECT_LE(cycles, 4u) << log;
  EXPECT_EQ(Count(log, "Download complete "), cycles) << log;
  EXPECT_EQ(p.Memory(), WatchedProgram::Expected(Image(5)));
  EXPECT_NE(p.Summary().find(Resets(cycles)), std::string::npos) << p.Summary();
}

// A file that cannot be loaded: the usual load message, no download, and the
// next good image is downloaded again.
TEST(WatchEndToEnd, FilesThatCannotBeLoadedAreNotDownloaded) {
  WatchedProgram p;
  p.Start();
  ASSERT_TRUE(p.WaitForCount("Watching " + p.File().string(), 1)) << p.Log();
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* message;
  };
  std::vector<Case> cases = {
      {"truncated to zero", [&] { fs::resize_file(p.File(), 0); },
       "File loading error! File not loaded."},
      {"deleted", [&] { fs::remove(p.File()); }, "File access error. (Press any key...)"},
      {"replaced by a folder",
       [&] {
         fs::remove(p.File());
         fs::create_directory(p.File());
       },
       "File access error. (Press any key...)"},
      {"replaced by a named pipe",
       [&] {
         fs::remove(p.File());
         ASSERT_EQ(::mkfifo(p.File().c_str(), 0600), 0);
       },
       "File loading error! File not loaded."},
  };
  if (geteuid() != 0)  // the superuser reads any file
    cases.push_back({"unreadable", [&] { fs::permissions(p.File(), fs::perms::none); },
                     "File access error. (Press any key...)"});
  std::size_t failed = 0, good = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!fs::is_regular_file(p.File())) fs::remove(p.File());  // a folder or a pipe
    ks::test::WriteIntelHex(p.File(), Image(10 + static_cast<int>(good)));
    ASSERT_TRUE(p.WaitForCount(kCycle, ++good)) << p.Log();
    const std::size_t messages = Count(p.Log(), c.message);
    c.spoil();
    ASSERT_TRUE(p.WaitForCount("Watch: load failed in ", ++failed)) << p.Log();
    EXPECT_GT(Count(p.Log(), c.message), messages) << p.Log();
    EXPECT_EQ(Count(p.Log(), "Starting Download "), good) << p.Log();
  }
  std::error_code ec;
  fs::permissions(p.File(), fs::perms::owner_read | fs::perms::owner_write, ec);
  if (!fs::is_regular_file(p.File())) fs::remove(p.File());
  ks::test::WriteIntelHex(p.File(), Image(20));
  ASSERT_TRUE(p.WaitForCount(kCycle, ++good)) << p.Log();
  EXPECT_EQ(p.Memory(), WatchedProgram::Expected(Image(20)));
  EXPECT_EQ(p.Stop(), 0) << p.Log();
}

}  // namespace
