// The program driven from outside, with real processes: kestrosim offscreen
// on a virtual parallel unit, simctl on the companion's side of the command
// channel, and later starts of kestrosim forwarding their switches.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/remote_home.hpp"
#include "hw/protocol.hpp"
#include "sim/eprom_catalogue.hpp"

namespace {

using ks::test::Bytes;
using ks::test::Finished;
using ks::test::RemoteHome;
using ks::test::Strings;

std::string Hex2(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "0x%02X", v & 0xFF);
  return t;
}

// The companion's session: every command gets its replies, in order, and
// the unit ends up with the image, the size and the levels asked for.
TEST(RemoteControl, CompanionSessionThroughTheCommandChannel) {
  RemoteHome home;
  const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(home.WaitForLog(pid, "log.txt", "cmd to   ZELKOR: SIM_Found")) << home.Log("log.txt");

  // What the unit holds after a download: the 27512's type, the
  // configuration with the given chip-enable level, and the image.
  const int pins = ks::EpromPins(ks::kEprom27512);
  const auto unit_holds = [&](ks::lhtype ce) {
    const std::string summary = home.Summary();
    EXPECT_NE(
        summary.find("eprom-type=" + Hex2(ks::EpromSizeCode(ks::kEprom27512)) +
                     " configuration=" + Hex2(ks::ConfigurationByte(pins, ce, ks::lowl, false))),
        std::string::npos)
        << summary;
    const Bytes memory = home.Memory();
    ASSERT_GE(memory.size(), 65536u);
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 65536), home.Expected(65536, 65536));
  };
  struct Step {
    std::string sent;
    Strings expect;  // the replies simctl waits for
    int rc;
    std::function<void()> check;  // after the replies arrived
  };
  const std::vector<Step> steps = {
      {"Verify communication", {"KESTRO present"}, 0, {}},
      {"LoadFile" + home.Image(), {"LF_end"}, 0, {}},
      {"SetSize512", {"Size is 27512"}, 0, {}},
      {"Download", {"Download_start", "Download_end"}, 0, [&] { unit_holds(ks::lowl); }},
      {"ResetOn ", {"ResetOn_Ok"}, 0, {}},
      {"resetOn", {}, 3, {}},  // not a command: logged, no reply
      // The short download of SET_CE_H changes the configuration byte only.
      {"SET_CE_H", {"SET_CE_H_Ok"}, 0, [&] { unit_holds(ks::highl); }},
      {"ReScanTVBCOM", {"SIM_No_Found"}, 0, {}},
      {"CloseProgram", {"Closing SIM programm ..."}, 0, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.sent);
    Strings args = {"call", s.sent, "--timeout", s.rc == 0 ? "60000" : "400"};
    for (const auto& e : s.expect) args.insert(args.end(), {"--expect", e});
    const Finished f = home.Simctl(args);
    EXPECT_EQ(f.rc, s.rc) << f.out << home.Log("log.txt");
    if (!s.expect.empty()) {
      EXPECT_EQ(f.out.substr(f.out.size() - s.expect.back().size() - 1), s.expect.back() + "\n");
    }
    if (s.check) s.check();
  }
  EXPECT_EQ(home.Wait(pid), 0) << home.Log("log.txt");

  // Every reply, in order, as the program logged it.
  const std::string log = home.Log("log.txt");
  Strings replies;
  const std::regex line(R"(cmd to   ZELKOR: ([^\r\n]*))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it)
    replies.push_back((*it)[1]);
  EXPECT_EQ(replies, (Strings{"SIM_Found", "KESTRO present", "LF_start", "LF_end", "Size is 27512",
                              "Download_start", "Download_end", "ResetOn_Ok", "SET_CE_H_Ok",
                              "SIM_No_Found", "Closing SIM programm ..."}))
      << log;
  EXPECT_NE(log.find("cmd from ZELKOR: resetOn"), std::string::npos) << log;

  // And at the end, as the last download left it.
  unit_holds(ks::highl);
  EXPECT_NE(ks::ConfigurationByte(pins, ks::highl, ks::lowl, false),
            ks::ConfigurationByte(pins, ks::lowl, ks::lowl, false));
}

// A later start hands its switches to the running program and ends without
// a window; forwarded lines with a used token or -1 are ignored, and one
// that arrives while another runs is only noted in the log.
TEST(RemoteControl, LaterStartsForwardTheirSwitches) {
  RemoteHome home;
  const pid_t first = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", "cmd to   ZELKOR: SIM_Found"))
      << home.Log("log.txt");

  const pid_t second = home.Start({"/FILE" + home.Image(), "/DOWNLOAD"}, "second.txt");
  EXPECT_EQ(home.Wait(second), 0) << home.Log("second.txt");
  EXPECT_EQ(home.Log("second.txt").find("Welcome"), std::string::npos) << home.Log("second.txt");
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", "Download complete ")) << home.Log("log.txt");
  EXPECT_NE(home.Log("log.txt").find("Loading file: " + home.Image()), std::string::npos);

  // A second download, and a line arriving during it that is not run.
  EXPECT_EQ(home.Simctl({"forward", "/DOWNLOAD"}).rc, 0);
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", "Starting Download ", 2)) << home.Log("log.txt");
  EXPECT_EQ(home.Simctl({"forward", "/RESETON"}).rc, 0);
  // The note comes when the line that was running has ended.
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", ">> ")) << home.Log("log.txt");
  EXPECT_EQ(home.Count(home.Log("log.txt"), "Download complete "), 2) << home.Log("log.txt");
  EXPECT_TRUE(std::regex_search(home.Log("log.txt"),
                                std::regex(R"(\r?\n>> \d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d)")))
      << home.Log("log.txt");

  // Token 77 loads the file again; the same token again and -1 are ignored.
  // The block has no lock: each forward waits for the one before to be done.
  const std::string load = "Loading file: " + home.Image();
  EXPECT_EQ(home.Simctl({"forward", "--token", "77", "/FILE" + home.Image()}).rc, 0);
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", load, 2)) << home.Log("log.txt");
  EXPECT_EQ(home.Simctl({"forward", "--token", "77", "/RESETON"}).rc, 0);
  EXPECT_EQ(home.Simctl({"forward", "--token", "-1", "/RESETON"}).rc, 0);
  EXPECT_EQ(home.Simctl({"forward", "/FILE" + home.Image()}).rc, 0);
  ASSERT_TRUE(home.WaitForLog(first, "log.txt", load, 3)) << home.Log("log.txt");
  const Finished close = home.Simctl(
      {"call", "CloseProgram", "--expect", "Closing SIM programm ...", "--timeout", "60000"});
  EXPECT_EQ(close.rc, 0) << close.out;
  EXPECT_EQ(home.Wait(first), 0) << home.Log("log.txt");

  // Two downloads with reset on and off around each; the pending and the
  // ignored lines left no trace on the unit.
  const std::string summary = home.Summary();
  EXPECT_NE(summary.find("reset=off resets=on,off,on,off "), std::string::npos)
      << summary << home.Log("log.txt");
  EXPECT_EQ(home.Memory(), home.Expected(524288, 524288));
}

// A download that fails on the line under a restricted scan tells the
// companion, whether the companion asked for it or a start-up switch did.
TEST(RemoteControl, DownloadErrorReachesTheCompanion) {
  const std::string error = "cmd to   ZELKOR: Download_error:Communication_line_is_wrong_probably.";
  {
    RemoteHome home;
    home.SetUnit("lpt:0x378=B512{refuse:20}");
    const pid_t pid = home.Start({"/TVBLPT", "/ZELKOR"}, "log.txt");
    ASSERT_TRUE(home.WaitForLog(pid, "log.txt", "cmd to   ZELKOR: SIM_Found"))
        << home.Log("log.txt");
    EXPECT_EQ(home.Simctl({"call", "LoadFile" + home.Image(), "--expect", "LF_end"}).rc, 0);
    // The call fails with the error reply among the replies it printed.
    const Finished download =
        home.Simctl({"call", "Download", "--expect", "Download_end", "--timeout", "60000"});
    EXPECT_EQ(download.rc, 6);
    EXPECT_EQ(download.out,
              "Download_start\nDownload_error:Communication_line_is_wrong_probably.\n"
              "Download_end\n");
    EXPECT_EQ(home.Simctl({"call", "CloseProgram", "--expect", "Closing SIM programm ..."}).rc, 0);
    EXPECT_EQ(home.Wait(pid), 0);
    const std::string log = home.Log("log.txt");
    const auto start = log.find("cmd to   ZELKOR: Download_start");
    const auto at = log.find(error);
    const auto end = log.find("cmd to   ZELKOR: Download_end");
    EXPECT_TRUE(start < at && at < end && end != std::string::npos) << log;
  }
  {
    RemoteHome home;
    home.SetUnit("lpt:0x378=B512{refuse:20}");
    const pid_t pid = home.Start({"/TVBLPT", "/FILE" + home.Image(), "/DOWNLOAD"}, "log.txt");
    EXPECT_EQ(home.Wait(pid), 3);  // the download failed
    EXPECT_NE(home.Log("log.txt").find(error), std::string::npos) << home.Log("log.txt");
  }
}

// watch shows the texts in the slots and the forwarding messages, and a
// listening watch counts as an instance a forward reaches.
TEST(RemoteControl, SimctlWatchSeesBothChannels) {
  RemoteHome home;
  const RemoteHome::Running watch = home.StartSimctl({"watch", "--timeout", "2500"});
  ASSERT_TRUE(home.WaitForListener());
  // Nobody takes it: simctl withdraws it after three poll periods.
  EXPECT_EQ(home.Simctl({"send", "Verify communication"}).rc, 5);
  const Finished forward = home.Simctl({"forward", "--token", "4242", "/RESETON"});
  EXPECT_EQ(forward.rc, 0) << forward.out;
  EXPECT_EQ(forward.out, "token 4242, 1 instance(s)\n");
  const Finished seen = RemoteHome::Finish(watch);
  EXPECT_EQ(seen.rc, 0);
  EXPECT_NE(seen.out.find("companion> Verify communication\n"), std::string::npos) << seen.out;
  EXPECT_NE(seen.out.find(" 4242 1\n"), std::string::npos) << seen.out;
}

}  // namespace
