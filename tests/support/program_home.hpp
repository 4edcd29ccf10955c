#pragma once

// What whole-program tests put into a program folder of their own: the data
// files the program needs, a private runtime folder, and an image in Intel
// HEX; how they start the program's processes and wait for them; and the
// clean-up of the shared-memory objects a run left behind.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ks::test {

// Copies the program's data files from `bin_dir` into `home` and makes its
// runtime folder (owner only, as the program wants it).
inline void FurnishProgramHome(const std::filesystem::path& bin_dir,
                               const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  for (const char* f : {"sim.mfr", "siml_en.msg", "kestro.tpf", "kestro.png", "kestroic.png"})
    fs::copy_file(bin_dir / f, home / f, fs::copy_options::overwrite_existing);
}

// `image` as Intel HEX data records of 16 bytes from address 0 and the end
// record (the image is at most 64 KiB).
inline void WriteIntelHex(const std::filesystem::path& file,
                          const std::vector<std::uint8_t>& image) {
  std::ofstream hex(file, std::ios::binary);
  for (std::size_t a = 0; a < image.size(); a += 16) {
    const std::size_t count = std::min<std::size_t>(16, image.size() - a);
    char line[64];
    unsigned sum = static_cast<unsigned>(count + (a >> 8) + (a & 0xFF));
    int n = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count),
                          static_cast<unsigned>(a));
    for (std::size_t i = 0; i < count; ++i) {
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", image[a + i]);
      sum += image[a + i];
    }
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                  (0x100 - (sum & 0xFF)) & 0xFF);
    hex << line;
  }
  hex << ":00000001FF\r\n";
}

// In a child about to run kestrosim: offscreen, logging to stderr, the
// program folder, runtime and configuration under `home`, the serial ports
// it may see, unattended, a quick start, and a registry of the test's own.
inline void UseProgramEnvironment(const std::filesystem::path& home, const std::string& registry,
                                  const char* serial_ports = "") {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("KESTROSIM_LOG", "stderr", 1);
  setenv("KESTROSIM_HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("KESTROSIM_SERIAL_PORTS", serial_ports, 1);
  setenv("KESTROSIM_UNATTENDED", "1", 1);
  setenv("KESTROSIM_REGISTRY", registry.c_str(), 1);
  // No splash held for its minimum and no clock measurement at each start.
  setenv("KESTROSIM_QUICK_START", "1", 1);
}

// Removes this user's shared-memory objects (and semaphores) whose names
// start with the tag `tag` gave them.
inline void RemoveSharedObjects(const std::string& tag) {
  const std::string prefix = "ks" + std::to_string(geteuid()) + "_" + tag;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0 || n.rfind("sem." + prefix, 0) == 0)
      std::filesystem::remove(e.path(), ec);
  }
}

// In a child: standard error into `log`, standard output away.
inline void RedirectOutput(const std::filesystem::path& log) {
  std::freopen(log.c_str(), "w", stderr);
  std::freopen("/dev/null", "w", stdout);
}

// In a child: becomes the program `path` with `args`. An alarm of `alarm_s`
// seconds ends a program that hangs, so that it cannot hold up the test run;
// 127 when it cannot be started.
[[noreturn]] inline void ExecProgram(const std::string& path, const std::vector<std::string>& args,
                                     unsigned alarm_s) {
  std::vector<std::string> all = {path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  alarm(alarm_s);
  execv(argv[0], argv.data());
  _exit(127);
}

// The exit code of the process `pid` once it ended, or 128 + the signal
// that ended it.
inline int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Checks `done` every 20 ms for at most a minute while the process `pid`
// runs (a process that ended is reaped).
enum class Polled { Done, Ended, TimedOut };
inline Polled PollWhileRunning(pid_t pid, const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return Polled::Done;
    if (waitpid(pid, nullptr, WNOHANG) != 0) return Polled::Ended;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Polled::TimedOut;
}

// What a unit of `size` bytes holds after a download of `image` from its
// start: the image, then blank.
inline std::vector<std::uint8_t> PaddedImage(const std::vector<std::uint8_t>& image,
                                             std::size_t size) {
  std::vector<std::uint8_t> e(size, 0xFF);
  std::copy_n(image.begin(), std::min(image.size(), size), e.begin());  // a window may be shorter
  return e;
}

}  // namespace ks::test
