// The program's shared-memory objects in the hands of other processes of
// the user, with real processes: objects cut short or written over under a
// running program, a registry that cannot be joined at start, and what a
// clean exit leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/remote_home.hpp"
#include "platform/posix_registry_platform.hpp"
#include "support/shared_object_damage.hpp"

namespace {

using ks::test::Finished;
using ks::test::RemoteHome;
using ks::test::Strings;
namespace fs = std::filesystem;

// The name the program gives the object `name` under the home's tag.
std::string ObjectOf(const RemoteHome& home, const std::string& name) {
  return "/ks" + std::to_string(geteuid()) + "_" + home.Tag() + "." + name;
}

// The objects of the home's tag that exist now.
std::vector<std::string> ObjectsLeft(const RemoteHome& home) {
  const std::string tagged = std::to_string(geteuid()) + "_" + home.Tag() + ".";
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/dev/shm", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(tagged) != std::string::npos) left.push_back(name);
  }
  return left;
}

Finished Call(RemoteHome& home, const std::string& text, const Strings& expect = {}) {
  Strings args = {"call", text, "--timeout", "20000"};
  for (const auto& e : expect) args.insert(args.end(), {"--expect", e});
  return home.Simctl(args);
}

// Starts the program polling the companion's channel and waits until it
// answers.
pid_t StartPolled(RemoteHome& home) {
  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  if (!home.WaitForLog(pid, "log.txt", "cmd to   ZELKOR: SIM_Found")) return pid;
  for (int i = 0; i < 100 && Call(home, "Verify communication").rc == 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return pid;
}

std::string CutNote(const std::string& object, int size) {
  return "Shared object " + object + " had been changed to 0 bytes by another process; its " +
         std::to_string(size) + " bytes were restored.";
}
std::string MutexNote(const std::string& object) {
  return "The mutex in shared object " + object + " had been overwritten";
}

// Each object cut short or written over under the running program: no
// crash, the log says what was mended, and the next command (one that uses
// the registry for the registry's objects) is answered as before.
TEST(SharedObjects, DamageUnderTheRunningProgramIsMendedAndLogged) {
  RemoteHome home;
  const pid_t pid = StartPolled(home);
  ASSERT_EQ(Call(home, "Verify communication").out, "KESTRO present\n") << home.Log("log.txt");
  const std::string channel = ObjectOf(home, "SIM_ZELKOR");
  const std::string channel_mutex = ObjectOf(home, "MUTEX_SIM_ZELKOR");
  const std::string registry = ObjectOf(home, "Unique_Zelkor_and_Sim_memblock_name");
  const std::string registry_mutex = ObjectOf(home, "Unique_Zelkor_and_Sim_mutex_name");
  struct Row {
    std::string object;
    bool cut;  // else written over
    const char* command;
    const char* reply;
    std::string logged;
  };
  const Row rows[] = {
      {channel, true, "Verify communication", "KESTRO present", CutNote(channel, 244)},
      {channel_mutex, false, "Verify communication", "KESTRO present", MutexNote(channel_mutex)},
      {channel_mutex, true, "Verify communication", "KESTRO present", CutNote(channel_mutex, 48)},
      {registry, true, "ReScanTVBLPT", "SIM_Found", CutNote(registry, 25369)},
      {registry_mutex, false, "ReScanTVBLPT", "SIM_Found", MutexNote(registry_mutex)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.object + (row.cut ? " cut" : " written over"));
    if (row.cut)
      ks::test::CutSharedObject(row.object);
    else
      ks::test::ScribbleOverSharedObject(row.object);
    // The channel is mended by the program's next poll, before a client
    // could mend it itself.
    const bool in_channel = row.object == channel || row.object == channel_mutex;
    if (in_channel) {
      EXPECT_TRUE(home.WaitForLog(pid, "log.txt", row.logged)) << home.Log("log.txt");
    }
    const Finished f = Call(home, row.command, {row.reply});
    EXPECT_EQ(f.rc, 0) << home.Log("log.txt");
    EXPECT_NE(f.out.find(row.reply), std::string::npos) << f.out;
    if (!in_channel) {
      EXPECT_TRUE(home.WaitForLog(pid, "log.txt", row.logged)) << home.Log("log.txt");
    }
  }
  const Finished closing = Call(home, "CloseProgram", {"Closing SIM programm ..."});
  EXPECT_EQ(closing.rc, 0);
  EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");
}

// A termination signal still ends a program whose objects were all cut
// short, through its close sequence.
TEST(SharedObjects, SignalEndsAProgramWhoseObjectsWereCut) {
  RemoteHome home;
  const pid_t pid = StartPolled(home);
  ASSERT_EQ(Call(home, "Verify communication").rc, 0) << home.Log("log.txt");
  for (const char* name : {"SIM_ZELKOR", "MUTEX_SIM_ZELKOR", "SIM_SIM", "MUTEX_SIM_SIM",
                           "Unique_Zelkor_and_Sim_memblock_name",
                           "Unique_Zelkor_and_Sim_mutex_name", "kestrosim", "MUTEX_kestrosim"})
    ks::test::CutSharedObject(ObjectOf(home, name));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some polls on the cut objects
  kill(pid, SIGTERM);
  EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");
  EXPECT_NE(home.Log("log.txt").find("Statistics"), std::string::npos) << home.Log("log.txt");
}

// A clean exit after a session with scripts and a forwarded command line
// leaves none of the objects of its registry behind.
TEST(SharedObjects, ACleanExitLeavesNoObjects) {
  RemoteHome home;
  const pid_t pid = StartPolled(home);
  ASSERT_EQ(Call(home, "Verify communication").rc, 0) << home.Log("log.txt");
  // A second start hands its load over and waits until it was carried out.
  const pid_t second = home.Start({"/FILE" + home.Image()}, "second.txt");
  EXPECT_EQ(home.Wait(second), 0) << home.Log("second.txt");
  EXPECT_EQ(Call(home, "CloseProgram", {"Closing SIM programm ..."}).rc, 0);
  EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");
  EXPECT_EQ(ObjectsLeft(home), std::vector<std::string>{});
}

// Another program uses a registry whose block has the wrong size: this one
// says why and ends with code 1 before it scans or downloads anything.
TEST(SharedObjects, ARegistryOfTheWrongSizeInUseStopsTheStart) {
  RemoteHome home;
  ks::PosixRegistryPlatform other({home.Tag() + "."});
  ASSERT_TRUE(other.Open().ok);
  ks::test::CutSharedObject(other.BlockObjectName(), 100);
  const pid_t pid = home.Start({"/FILE" + home.Image(), "/TVBLPT", "/DOWNLOAD"}, "log.txt");
  EXPECT_EQ(home.Wait(pid), 1) << home.Log("log.txt");
  EXPECT_NE(home.Log("log.txt").find(other.BlockObjectName() +
                                     " has the wrong size (100 bytes, not 25369)"),
            std::string::npos)
      << home.Log("log.txt");
  EXPECT_FALSE(fs::exists(home.Dir() / "virtual-378-1.bin"));
  EXPECT_EQ(home.Log("log.txt").find("DOWNLOAD O.K."), std::string::npos);
}

}  // namespace
