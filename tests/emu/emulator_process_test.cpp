// The test helper that runs torvan-emu: a unit must not outlive the test
// process that started it, even when that process dies without stopping it.
#include "support/emulator_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace ks {
namespace {

// Gone, or a zombie waiting to be reaped.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] == 'Z' ||
         text[paren + 2] == 'X';
}

TEST(EmulatorProcess, UnitEndsWithTheProcessThatStartedIt) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies at once, as a crashing test would: no destructor stops the unit.
    close(report[0]);
    auto* emu = new test::EmulatorProcess(std::string(KS_BIN_DIR) + "/torvan-emu", {});
    const pid_t pid = emu->Pid();
    _exit(write(report[1], &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid) ? 0 : 1);
  }
  close(report[1]);
  pid_t unit = -1;
  const ssize_t got = read(report[0], &unit, sizeof unit);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof unit));
  ASSERT_GT(unit, 0);
  // Another process: only waiting tells when it has gone (up to 5 s).
  bool ended = Ended(unit);
  for (int i = 0; i < 500 && !ended; ++i) {
    usleep(10000);
    ended = Ended(unit);
  }
  if (!ended) kill(unit, SIGTERM);
  EXPECT_TRUE(ended) << "torvan-emu " << unit << " outlived the process that started it";
}

}  // namespace
}  // namespace ks
