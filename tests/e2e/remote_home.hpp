#pragma once

// A program folder with a running kestrosim on virtual units, driven from
// outside by simctl and by later starts: what the whole-program tests of the
// remote-control paths share.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

struct Finished {
  int rc;
  std::string out;
};

// A program folder, runtime folder and shared-object tag of its own, with a
// 2 KiB image in Intel HEX.
class RemoteHome {
 public:
  RemoteHome() {
    ks::test::FurnishProgramHome(KS_BIN_DIR, dir_);
    for (int i = 0; i < 2048; ++i) image_.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 8)));
    ks::test::WriteIntelHex(dir_ / "image.hex", image_);
  }
  ~RemoteHome() {
    for (pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ks::test::RemoveSharedObjects(tag_ + ".");
  }

  // kestrosim with `args`, its log on standard error into `log`; in the
  // folder `cwd` when one is given.
  pid_t Start(const Strings& args, const std::string& log, const fs::path& cwd = {},
              const Strings& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      Environment();
      SetAll(env);
      ks::test::RedirectOutput(dir_ / log);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      Exec("kestrosim", args);
    }
    started_.push_back(pid);
    return pid;
  }

  int Wait(pid_t pid) {
    const int code = ks::test::WaitExit(pid);
    std::erase(started_, pid);
    return code;
  }

  // simctl with `args` (and "NAME=VALUE" settings in `env`): its exit code
  // and standard output.
  Finished Simctl(const Strings& args, const Strings& env = {}) {
    return Finish(StartSimctl(args, env));
  }

  struct Running {
    pid_t pid;
    int out;
  };
  Running StartSimctl(const Strings& args, const Strings& env = {}) {
    int out[2];
    if (pipe(out) != 0) return {-1, -1};
    const pid_t pid = fork();
    if (pid == 0) {
      Environment();
      SetAll(env);
      dup2(out[1], 1);
      close(out[0]);
      Exec("simctl", args);
    }
    close(out[1]);
    return {pid, out[0]};
  }
  static Finished Finish(Running r) {
    if (r.pid < 0) return {-1, ""};
    const pid_t pid = r.pid;
    int out[2] = {r.out, -1};
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
  }

  // Polls until `log` holds `text` `count` times (false after a minute or
  // when the program ended first).
  bool WaitForLog(pid_t pid, const std::string& log, const std::string& text, int count = 1) {
    return ks::test::PollWhileRunning(pid, [&] { return Count(Log(log), text) >= count; }) ==
           ks::test::Polled::Done;
  }

  // Polls until a process listens for messages in the runtime folder.
  bool WaitForListener() const {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir_ / "runtime" / "kestrosim", ec))
        if (e.path().filename().string().rfind("msg.", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  void SetUnit(std::string unit) { unit_ = std::move(unit); }
  const fs::path& Dir() const { return dir_; }
  const std::string& Tag() const { return tag_; }
  const Bytes& ImageBytes() const { return image_; }
  std::string Log(const std::string& log) const { return ReadText(dir_ / log); }
  std::string Image() const { return (dir_ / "image.hex").string(); }
  std::string Summary() const { return ReadText(dir_ / "virtual.txt"); }
  Bytes Memory(const std::string& unit = "378-1") const {
    const std::string m = ReadText(dir_ / ("virtual-" + unit + ".bin"));
    return Bytes(m.begin(), m.end());
  }
  // The unit's memory after a download of a window of `size` bytes.
  Bytes Expected(std::size_t size, std::size_t memory) const {
    Bytes e(memory, 0xFF);
    std::copy(image_.begin(), image_.end(), e.begin());
    (void)size;
    return e;
  }

 private:
  // "NAME=VALUE" settings, after the home's own.
  static void SetAll(const Strings& env) {
    for (const std::string& e : env) {
      const auto eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
  }
  void Environment() const {
    ks::test::UseProgramEnvironment(dir_, tag_);
    setenv("KESTROSIM_VIRTUAL_HW", unit_.c_str(), 1);
    setenv("KESTROSIM_VIRTUAL_DUMP", (dir_ / "virtual").c_str(), 1);
  }
  [[noreturn]] static void Exec(const char* program, const Strings& args) {
    ks::test::ExecProgram(std::string(KS_BIN_DIR) + "/" + program, args, 120);
  }

  std::string unit_ = "lpt:0x378=B512";
  // Short: the message sockets' paths carry it, and a socket's path is
  // limited to 107 bytes.
  std::string tag_ =
      "r" + std::to_string(getpid()) + "-" +
      std::to_string(std::hash<std::string>{}(
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                     1000000);
  ks::test::TempFolder home_{"ks-remote"};
  fs::path dir_ = home_.path();
  Bytes image_;
  std::vector<pid_t> started_;
};

}  // namespace ks::test
