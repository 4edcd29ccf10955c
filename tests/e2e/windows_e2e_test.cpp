// The program with real windows (offscreen, nobody answering them) and
// things arriving from outside while one is open: termination signals and
// command lines forwarded by later starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/remote_home.hpp"

namespace {

using ks::test::RemoteHome;
using ks::test::Strings;
using Clock = std::chrono::steady_clock;

// Windows are shown and wait for an answer that never comes.
const Strings kAttended = {"KESTROSIM_UNATTENDED=0"};

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Started without a configuration and without switches, the program opens
// its port dialog and waits there; each termination signal still ends it,
// through the close sequence.
TEST(Windows, TerminationSignalEndsTheProgramUnderAModalWindow) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    RemoteHome home;
    const pid_t pid = home.Start({}, "log.txt", {}, kAttended);
    ASSERT_TRUE(home.WaitForLog(pid, "log.txt", "Welcome to")) << home.Log("log.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the dialog is up
    const auto start = Clock::now();
    kill(pid, sig);
    EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");
    EXPECT_LT(MsSince(start), 10000);
  }
}

// A later start hands over a file while a buffer dialog is open: its load
// waits instead of replacing the buffer under the dialog. Ended by a signal
// with the dialog still open, the program closes it as its Cancel would and
// ends cleanly; the later start learns that its load never ran.
TEST(Windows, ForwardedLoadWaitsWhileABufferDialogIsOpen) {
  for (const char* command : {"62", "65", "61"}) {  // Copy block, Checksum, Fill block
    SCOPED_TRACE(command);
    RemoteHome home;
    const pid_t first =
        home.Start({"/TVBLPT"}, "log.txt", {},
                   {"KESTROSIM_UNATTENDED=0", std::string("KESTROSIM_COMMANDS=") + command});
    ASSERT_TRUE(home.WaitForLog(first, "log.txt", "Logic simulator 1 is activated"))
        << home.Log("log.txt");
    // The command runs 100 ms after the start is done; a loaded machine
    // (the sanitizer build beside other tests) may need longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the dialog is up
    const pid_t second = home.Start({"/FILE" + home.Image()}, "second.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(home.Log("log.txt").find("Loading file"), std::string::npos) << home.Log("log.txt");
    EXPECT_EQ(waitpid(second, nullptr, WNOHANG), 0);  // it waits for the outcome
    kill(first, SIGTERM);
    EXPECT_EQ(home.Wait(first), 0) << home.Log("log.txt");
    EXPECT_EQ(home.Wait(second), 2) << home.Log("second.txt");
  }
}

}  // namespace
