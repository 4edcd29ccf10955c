// What a build script relies on, with real processes: every simctl call and
// every start of kestrosim ends with an exit code that tells the truth about
// the work it asked for, whatever ran before it or beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/remote_home.hpp"
#include "ipc/command_channel.hpp"
#include "platform/posix_config_file_io.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "platform/shared_objects.hpp"
#include "platform/system_clock.hpp"
#include "settings/config_store.hpp"
#include "settings/sim_config_file.hpp"
#include "sim/eprom_catalogue.hpp"

namespace {

using ks::test::Bytes;
using ks::test::Finished;
using ks::test::RemoteHome;
using ks::test::Strings;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Bytes Pattern(int seed) {
  Bytes b(2048);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<std::uint8_t>(i * (2 * seed + 1) + seed * 31 + (i >> 7));
  return b;
}

Bytes Prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits (up to a minute) until the program started by `home` takes commands.
// Until the starting process has announced itself, simctl finds no program
// (5) and is asked again, as a script does.
::testing::AssertionResult Polls(RemoteHome& home) {
  Finished f{5, ""};
  const auto start = Clock::now();
  while (f.rc == 5 && MsSince(start) < 60000) {
    f = home.Simctl({"call", "Verify communication", "--timeout", "60000"});
    if (f.rc == 5) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (f.rc == 0 && f.out == "KESTRO present\n") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rc " << f.rc << ": " << f.out << home.Log("log.txt");
}

Finished Call(RemoteHome& home, const std::string& text, const Strings& expect = {}) {
  Strings args = {"call", text, "--timeout", "60000"};
  for (const auto& e : expect) args.insert(args.end(), {"--expect", e});
  return home.Simctl(args);
}

::testing::AssertionResult Closes(RemoteHome& home, pid_t pid) {
  const Finished f = Call(home, "CloseProgram", {"Closing SIM programm ..."});
  const int rc = home.Wait(pid);
  if (f.rc == 0 && rc == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "simctl " << f.rc << ", program " << rc << "\n"
                                       << home.Log("log.txt");
}

// The shared objects of the command channel under the home's tag.
int ChannelObjects(const RemoteHome& home) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/dev/shm", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(home.Tag() + ".") != std::string::npos &&
        (name.ends_with("SIM_ZELKOR") || name.ends_with("SIM_ZELKOR.init")))
      ++n;
  }
  return n;
}

// A reply left from one call never answers the next: the first call returns
// on "LF_start", the second waits for its own "LF_end", and the unit ends up
// with the second file. The channel the program made goes with it.
TEST(Scripting, StaleRepliesNeverAnswerALaterCall) {
  RemoteHome home;
  const fs::path one = home.Dir() / "one.hex", two = home.Dir() / "two.hex";
  ks::test::WriteIntelHex(one, Pattern(1));
  ks::test::WriteIntelHex(two, Pattern(2));
  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  // The program makes the channel (a client that comes first makes it
  // itself, and it stays for that client).
  ASSERT_TRUE(home.WaitForLog(pid, "log.txt", "cmd to   ZELKOR: SIM_Found"));
  ASSERT_TRUE(Polls(home));
  EXPECT_EQ(home.Simctl({"call", "LoadFile" + one.string()}).out, "LF_start\n");
  const Finished second = Call(home, "LoadFile" + two.string(), {"LF_end"});
  EXPECT_EQ(second.rc, 0) << home.Log("log.txt");
  EXPECT_EQ(second.out, "LF_start\nLF_end\n");
  EXPECT_EQ(Call(home, "Download", {"Download_end"}).rc, 0);
  EXPECT_TRUE(Closes(home, pid));
  EXPECT_EQ(Prefix(home.Memory(), 2048), Pattern(2)) << home.Log("log.txt");
  EXPECT_EQ(ChannelObjects(home), 0);
}

// A command nobody takes is withdrawn and says so; one that a script that
// died left in the block does not run in the next program.
TEST(Scripting, CommandsDoNotOutliveTheirSender) {
  RemoteHome home;
  const auto start = Clock::now();
  const Finished nobody = home.Simctl({"send", "CloseProgram"});
  EXPECT_EQ(nobody.rc, 5);
  EXPECT_LT(MsSince(start), 3000);
  // A script that died right after it sent: nothing of it is cleaned up,
  // and its command stays in the block.
  const pid_t ghost = fork();
  if (ghost == 0) {
    ks::PosixSharedBlocks blocks(home.Tag() + ".");
    ks::SystemClock clock;
    ks::TSIM_ZELKOR channel(blocks, 2, clock, false);
    _exit(channel.Send("CloseProgram") ? 0 : 1);
  }
  ASSERT_EQ(ks::test::WaitExit(ghost), 0);
  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(home.WaitForLog(pid, "log.txt", "cmd to   ZELKOR: SIM_Found"));
  ASSERT_TRUE(Polls(home));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << home.Log("log.txt");
  EXPECT_NE(home.Log("log.txt").find("left from before the start, not carried out: CloseProgram"),
            std::string::npos)
      << home.Log("log.txt");
  EXPECT_TRUE(Closes(home, pid));
}

// Two scripts at once: each call waits for its turn, and a call that
// exits 0 had its own command carried out and saw its own replies.
TEST(Scripting, ParallelClientsEachGetTheirOwnAnswer) {
  RemoteHome home;
  const fs::path a = home.Dir() / "a.hex", b = home.Dir() / "b.hex";
  ks::test::WriteIntelHex(a, Pattern(3));
  ks::test::WriteIntelHex(b, Pattern(4));
  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(Polls(home));
  constexpr int kRounds = 20;
  int ok_a = 0, ok_b = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto ra = home.StartSimctl(
        {"call", "LoadFile" + a.string(), "--expect", "LF_end", "--timeout", "60000"});
    const auto rb = home.StartSimctl(
        {"call", "LoadFile" + b.string(), "--expect", "LF_end", "--timeout", "60000"});
    const Finished fa = RemoteHome::Finish(ra), fb = RemoteHome::Finish(rb);
    EXPECT_EQ(fa.out, "LF_start\nLF_end\n");
    EXPECT_EQ(fb.out, "LF_start\nLF_end\n");
    ok_a += fa.rc == 0;
    ok_b += fb.rc == 0;
  }
  EXPECT_EQ(Call(home, "Download", {"Download_end"}).rc, 0);
  EXPECT_TRUE(Closes(home, pid));
  const std::string log = home.Log("log.txt");
  EXPECT_EQ(RemoteHome::Count(log, "cmd from ZELKOR: LoadFile" + a.string()), ok_a);
  EXPECT_EQ(RemoteHome::Count(log, "cmd from ZELKOR: LoadFile" + b.string()), ok_b);
  EXPECT_EQ(ok_a + ok_b, 2 * kRounds);
  // The unit holds the file loaded last.
  const bool b_last = log.rfind("LoadFile" + b.string()) > log.rfind("LoadFile" + a.string());
  EXPECT_EQ(Prefix(home.Memory(), 2048), b_last ? Pattern(4) : Pattern(3));
}

// Every exit code of simctl, from the situation that calls for it.
TEST(Scripting, SimctlExitCodes) {
  RemoteHome home;
  struct Case {
    const char* what;
    Strings args;
    Strings env;
    int rc;
  };
  const auto run = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const auto start = Clock::now();
      EXPECT_EQ(home.Simctl(c.args, c.env).rc, c.rc);
      EXPECT_LT(MsSince(start), 5000);
    }
  };
  run({
      {"no command", {}, {}, 1},
      {"no text", {"call"}, {}, 1},
      {"not a time", {"recv", "--timeout", "soon"}, {}, 1},
      {"text over 120 characters", {"send", std::string(121, 'x')}, {}, 1},
      {"registry name with a space", {"recv"}, {"KESTROSIM_REGISTRY=two words"}, 1},
      {"registry name too long", {"recv"}, {"KESTROSIM_REGISTRY=" + std::string(65, 'r')}, 1},
      {"no reply", {"recv", "--timeout", "50"}, {}, 3},
      {"no program to take it", {"send", "Download"}, {}, 5},
      {"no program to answer", {"call", "Verify communication"}, {}, 5},
      {"no program to forward to", {"forward", "/DOWNLOAD"}, {}, 5},
      {"help", {"--help"}, {}, 0},
  });

  // Another client holds the channel: the time-out bounds the wait.
  {
    bool busy = false;
    std::string error;
    const ks::PosixSharedBlocks blocks(home.Tag() + ".");
    const int held = ks::HoldObjectLock(blocks.ClientLockObject("SIM_ZELKOR"), 100, busy, error);
    ASSERT_GE(held, 0) << error;
    const auto start = Clock::now();
    run({{"another client's turn", {"call", "Verify communication", "--timeout", "1000"}, {}, 4}});
    EXPECT_LT(MsSince(start), 1800);  // the time-out and simctl's start, not the 2 s lock wait
    close(held);
  }

  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(Polls(home));
  const std::string missing = (home.Dir() / "missing.hex").string();
  run({
      {"answered", {"call", "Verify communication"}, {}, 0},
      {"taken, no reply", {"call", "resetOn", "--timeout", "400"}, {}, 3},
      {"the load failed", {"call", "LoadFile" + missing, "--expect", "LF_end"}, {}, 6},
  });
  const Finished failed = Call(home, "LoadFile" + missing, {"LF_end"});
  EXPECT_EQ(failed.out, "LF_start\nLF_error:File not found: " + missing + "\nLF_end\n");
  EXPECT_TRUE(Closes(home, pid));

  // A channel object another process may open is refused, with its name.
  const std::string planted =
      "/dev/shm/ks" + std::to_string(geteuid()) + "_" + home.Tag() + ".SIM_ZELKOR.init";
  { std::ofstream(planted) << ""; }
  chmod(planted.c_str(), 0644);
  const Finished refused = home.Simctl({"recv", "--timeout", "100"});
  EXPECT_EQ(refused.rc, 2);
  unlink(planted.c_str());
}

// A load or download that did not do its work fails the call, with the
// program's reason among the replies: a unit that stops answering, and the
// refusal of demo mode.
TEST(Scripting, FailedWorkFailsTheCall) {
  struct Case {
    const char* unit;
    Strings args;
    std::string error;
  };
  const Case cases[] = {
      {"lpt:0x378=B512{silence:10}",
       {"/TVBLPT", "/ZELKOR"},
       "Download_error:Communication_line_is_wrong_probably."},
      {"lpt:0x378", {"/ZELKOR"}, "Download_error:Download not allowed in demo mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    RemoteHome home;
    home.SetUnit(c.unit);
    const pid_t pid = home.Start(c.args, "log.txt");
    ASSERT_TRUE(Polls(home));
    const Finished f = Call(home, "Download", {"Download_end"});
    EXPECT_EQ(f.rc, 6);
    EXPECT_EQ(f.out, "Download_start\n" + c.error + "\nDownload_end\n") << home.Log("log.txt");
    EXPECT_TRUE(Closes(home, pid));
  }
}

// A later start that hands over a load and a download ends with their
// outcome; a relative file name means the file in the folder it started in.
TEST(Scripting, ForwardedStartsReportTheirOutcome) {
  RemoteHome home;
  const pid_t first = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(Polls(home));

  const pid_t missing =
      home.Start({"/FILE" + (home.Dir() / "nonexistent.hex").string(), "/DOWNLOAD"}, "second.txt");
  EXPECT_EQ(home.Wait(missing), 2) << home.Log("second.txt");
  EXPECT_NE(home.Log("second.txt").find("could not load the file"), std::string::npos);
  EXPECT_EQ(home.Log("log.txt").find("Starting Download "), std::string::npos)
      << home.Log("log.txt");

  const fs::path other = home.Dir() / "other";
  fs::create_directories(other);
  ks::test::WriteIntelHex(other / "image.hex", Pattern(5));
  const pid_t relative = home.Start({"/FILEimage.hex", "/DOWNLOAD"}, "third.txt", other);
  EXPECT_EQ(home.Wait(relative), 0) << home.Log("third.txt") << home.Log("log.txt");
  EXPECT_EQ(Prefix(home.Memory(), 2048), Pattern(5)) << home.Log("log.txt");
  EXPECT_TRUE(Closes(home, first));
}

// No line is cut. A forwarded /FILE whose name does not fit is refused whole
// (cut, it named another file that exists); a line of more arguments than
// fit is refused before anything runs; a line that fits runs to its last
// argument, also past the twentieth, on a start of its own.
TEST(Scripting, LinesThatDoNotFitAreRefusedWholeAndNoneIsCut) {
  RemoteHome home;
  const pid_t first = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(Polls(home));
  // A name of 201 characters whose first 200 name a file that exists.
  std::string dir = (home.Dir() / "d").string();
  while (dir.size() + std::string("/image.hex").size() + 5 < 200) dir += "d";
  fs::create_directories(dir);
  const std::string cut = dir + "/image.hex";
  ks::test::WriteIntelHex(cut, Pattern(3));
  std::string longer = cut + "x";
  longer.resize(200 - 5 + 1, 'x');
  ks::test::WriteIntelHex(longer, Pattern(4));
  ASSERT_EQ(("/FILE" + longer).size(), 201u);
  ASSERT_EQ(("/FILE" + longer).substr(0, 200), "/FILE" + cut);

  const pid_t forwarded = home.Start({"/FILE" + longer, "/DOWNLOAD"}, "second.txt");
  EXPECT_EQ(home.Wait(forwarded), 5) << home.Log("second.txt");
  EXPECT_NE(home.Log("second.txt").find("argument 1 has 201 characters, at most 200 fit"),
            std::string::npos)
      << home.Log("second.txt");
  Strings many(31, "/MINIMIZE");
  many.push_back("/DOWNLOAD");
  const pid_t crowded = home.Start(many, "third.txt");
  EXPECT_EQ(home.Wait(crowded), 5) << home.Log("third.txt");
  EXPECT_NE(home.Log("third.txt").find("32 arguments, at most 30 fit"), std::string::npos);
  const Finished f = home.Simctl({"forward", "/FILE" + longer, "/DOWNLOAD"});
  EXPECT_EQ(f.rc, 1) << f.out;
  EXPECT_EQ(home.Log("log.txt").find("Starting Download "), std::string::npos)
      << home.Log("log.txt");
  EXPECT_TRUE(Closes(home, first));

  // 28 switches that change nothing before /FILE and /DOWNLOAD: both run.
  Strings line = {"/TVBLPT"};
  line.insert(line.end(), 27, "/RESBEFON");
  line.push_back("/FILE" + cut);
  line.push_back("/DOWNLOAD");
  ASSERT_EQ(line.size(), 30u);
  RemoteHome alone;
  const pid_t own = alone.Start(line, "log.txt");
  EXPECT_EQ(alone.Wait(own), 0) << alone.Log("log.txt");
  EXPECT_EQ(Prefix(alone.Memory(), 2048), Pattern(3)) << alone.Log("log.txt");
}

// Ended by a signal before its switches ran, a start that was to load and
// download did neither: it must not say it did.
TEST(Scripting, SignalBeforeTheSwitchesRanIsNoSuccess) {
  RemoteHome home;
  const pid_t pid = home.Start({"/TVBLPT", "/FILE" + home.Image(), "/DOWNLOAD"}, "log.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  const int rc = home.Wait(pid);
  EXPECT_TRUE(rc == 2 || rc == 3) << rc << home.Log("log.txt");
}

// Started with the companion tag alone, the program keeps the saved grouping
// of several units, so that a script drives a 16-bit pair and a 32-bit quad:
// each unit gets its byte lane of the image.
TEST(Scripting, CompanionDrivesSavedMultiUnitSetups) {
  struct Case {
    const char* what;
    std::string units;
    ks::mixtype width;
    Strings dumps;  // the unit of slot 1, 2, ...
  };
  const Case cases[] = {
      {"16-bit pair", "lpt:0x378=B512,B512", ks::slovo, {"378-1", "378-2"}},
      {"32-bit quad",
       "lpt:0x378=B512,B512;lpt:0x278=B512,B512",
       ks::dslovo,
       {"378-1", "378-2", "278-1", "278-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteHome home;
    home.SetUnit(c.units);
    const int n = static_cast<int>(c.dumps.size());
    ks::SimulatorState saved;
    for (int u = 1; u <= n; ++u) {
      ks::presenttype& p = saved.FSim[u];
      p.Present = true;
      p.LogicalSim = 1;
      p.Channel = static_cast<std::uint8_t>(u <= 2 ? u : u - 2);
      p.Port.LptAddress = u <= 2 ? 0x378 : 0x278;
      p.Port.Name = u <= 2 ? "LPT1" : "LPT2";
    }
    saved.FSim[1].ConfigIndex = n == 2 ? 2 : 3;
    ks::logsimtype& l = saved.LSim[1];
    l.Width = c.width;
    for (int s = 1; s <= n; ++s) l.Slots[s] = s;
    l.Complete = true;
    l.BufSize = 524288;
    ks::SetEpromType(l, ks::kEprom27512);
    l.DevEnd = 0xFFFF;
    ks::PosixConfigFileIo io;
    ks::ConfigStore store(io);
    ASSERT_TRUE(ks::SaveSimulatorConfig(store, (home.Dir() / "kestrosim.INI").string(), saved,
                                        ks::SpecialPortOption{}));

    const pid_t pid = home.Start({"nosplash", "/ZELKOR"}, "log.txt");
    ASSERT_TRUE(Polls(home));
    EXPECT_EQ(Call(home, "LoadFile" + home.Image(), {"LF_end"}).rc, 0);
    EXPECT_EQ(Call(home, "Download", {"Download_end"}).rc, 0) << home.Log("log.txt");
    EXPECT_TRUE(Closes(home, pid));
    // Slot k holds byte n - k of every device word.
    const Bytes& image = home.ImageBytes();
    for (int s = 1; s <= n; ++s) {
      SCOPED_TRACE(c.dumps[static_cast<std::size_t>(s - 1)]);
      Bytes lane;
      for (std::size_t w = 0; w < image.size() / static_cast<std::size_t>(n); ++w)
        lane.push_back(image[w * static_cast<std::size_t>(n) + static_cast<std::size_t>(n - s)]);
      EXPECT_EQ(Prefix(home.Memory(c.dumps[static_cast<std::size_t>(s - 1)]), lane.size()), lane)
          << home.Log("log.txt");
    }
  }
}

// kestrosim itself: --help and --version answer without starting anything,
// and a registry name it cannot use ends the start instead of joining the
// user's other programs.
TEST(Scripting, ProgramAnswersHelpAndRefusesAnUnusableRegistry) {
  RemoteHome home;
  struct Case {
    Strings args;
    Strings env;
    int rc;
    std::string says;
  };
  const Case cases[] = {
      {{"--help"}, {}, 0, ""},
      {{"--version"}, {}, 0, ""},
      {{"/TVBLPT"}, {"KESTROSIM_REGISTRY=two words"}, 1, "KESTROSIM_REGISTRY may hold only"},
      {{"/TVBLPT"}, {"KESTROSIM_REGISTRY=" + std::string(65, 'r')}, 1, "longer than 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto start = Clock::now();
    const pid_t pid = home.Start(c.args, "out.txt", {}, c.env);
    EXPECT_EQ(home.Wait(pid), c.rc);
    EXPECT_LT(MsSince(start), 5000);  // no splash, no scan
    EXPECT_NE(home.Log("out.txt").find(c.says), std::string::npos) << home.Log("out.txt");
    EXPECT_EQ(home.Log("out.txt").find("Welcome"), std::string::npos);
  }
}

// The dump of the virtual units replaces a link planted at its names
// instead of writing into the file the link points to.
TEST(Scripting, VirtualDumpDoesNotFollowPlantedLinks) {
  RemoteHome home;
  const fs::path victim = home.Dir() / "victim.txt";
  { std::ofstream(victim) << "keep"; }
  fs::create_symlink(victim, home.Dir() / "virtual.txt");
  fs::create_symlink(victim, home.Dir() / "virtual-378-1.bin");
  const pid_t pid = home.Start({"/TVBLPT", "/FILE" + home.Image(), "/DOWNLOAD"}, "log.txt");
  EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");
  EXPECT_EQ(ks::test::ReadText(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(home.Dir() / "virtual.txt"));
  EXPECT_EQ(Prefix(home.Memory(), 2048), home.ImageBytes());
}

}  // namespace
