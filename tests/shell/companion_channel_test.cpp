// The companion's commands and the command lines forwarded by later starts,
// driven through the shared blocks from the companion's side.
#include "shell/companion_channel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/exit_codes.hpp"
#include "ipc/companion_commands.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/memory_shared_blocks.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

using Strings = std::vector<std::string>;

// Records what the commands asked the program to do.
class RecordingHost final : public CompanionHost {
 public:
  explicit RecordingHost(SimulatorState& sims) : sims_(sims) {}
  void SetReset(bool on) override { calls.push_back(on ? "reset on" : "reset off"); }
  HostOutcome Download() override {
    calls.push_back("download " + std::to_string(sims_.LSim[sims_.ActiveLSim].DevEnd));
    if (during_download) during_download();
    return download;
  }
  HostOutcome LoadFile(const std::string& name) override {
    calls.push_back("load [" + name + "]");
    return load;
  }
  void CloseWithoutSave() override { calls.push_back("close"); }
  void Minimise() override { calls.push_back("minimise"); }
  void Rescan(bool a, bool b, bool c) override {
    calls.push_back(std::string("rescan ") + (a ? "A" : "-") + (b ? "B" : "-") + (c ? "C" : "-"));
  }
  void RefreshPanels() override { ++refreshes; }

  Strings calls;
  int refreshes = 0;
  HostOutcome download;
  HostOutcome load;
  std::function<void()> during_download;

 private:
  SimulatorState& sims_;
};

std::tm Stamp() {
  std::tm t{};
  t.tm_sec = 5;
  t.tm_min = 4;
  t.tm_hour = 3;
  t.tm_mday = 2;
  t.tm_mon = 0;
  t.tm_year = 126;
  return t;
}

class CompanionChannelTest : public ::testing::Test {
 protected:
  CompanionChannelTest() {
    sims.ActiveLSim = 1;
    sims.LSim[1].BufSize = 0x80000;
    sims.LSim[1].DevEnd = 0x7FFFF;
    command_line.ParseCommandLine();  // started by the companion
    channel.OpenCommandChannel();
  }

  // Sends `text` as the companion, runs one poll, and returns the replies.
  Strings Command(const std::string& text) {
    EXPECT_TRUE(companion.Send(text));
    channel.PollCommandChannel();
    return Replies();
  }
  Strings Replies() {
    Strings replies;
    for (const auto& l : log.lines)
      if (l.text.starts_with("   cmd to   ZELKOR: ")) replies.push_back(l.text.substr(20));
    log.lines.clear();
    return replies;
  }

  MemorySharedBlocks blocks;
  FakeClock clock;
  test::RecordingLog log;
  FixedWallClock wall{Stamp()};
  SimulatorState sims;
  RecordingHost host{sims};
  CommandLine command_line{{"/ZELKOR"}};
  TextService texts;
  CompanionChannel channel{blocks, clock, log, texts, wall, sims, host, command_line};
  TSIM_ZELKOR companion{blocks, 2, clock};
  TSIM_SIM arguments{blocks};
};

TEST_F(CompanionChannelTest, CommandTable) {
  struct Case {
    std::string sent;
    Strings calls;
    Strings replies;
  };
  const std::vector<Case> cases = {
      {"ResetOn", {"reset on"}, {"ResetOn_Ok"}},
      {"ResetOn ", {"reset on"}, {"ResetOn_Ok"}},
      {"\tResetOff\r\n", {"reset off"}, {"ResetOff_Ok"}},
      {"resetOn", {}, {}},
      {"ResetOnNow", {}, {}},
      {"Download", {"download 524287"}, {"Download_start", "Download_end"}},
      {"Download now", {}, {}},
      {"LoadFile/tmp/Image.HEX", {"load [/tmp/Image.HEX]"}, {"LF_start", "LF_end"}},
      {"LoadFile /tmp/a.hex", {"load [ /tmp/a.hex]"}, {"LF_start", "LF_end"}},
      {"Verify communication", {}, {"KESTRO present"}},
      {"verify communication", {}, {}},
      {"ReScanTVALPT", {"rescan A--"}, {}},
      {"ReScanTVBLPT", {"rescan -B-"}, {}},
      {"ReScanTVBCOM", {"rescan --C"}, {}},
      {"CloseProgram", {"close"}, {"Closing SIM programm ..."}},
      {"Something else", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    host.calls.clear();
    EXPECT_EQ(Command(c.sent), c.replies);
    EXPECT_EQ(host.calls, c.calls);
  }
}

TEST_F(CompanionChannelTest, EveryReceivedCommandIsLoggedWithTime) {
  companion.Send("  Nonsense ");
  channel.PollCommandChannel();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "   cmd from ZELKOR: Nonsense");
  EXPECT_TRUE(log.lines[0].with_time);
  // Nothing waiting: the poll gives up after its 2 ms.
  log.lines.clear();
  channel.PollCommandChannel();
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(CompanionChannelTest, SerialOrParallelFollowsTheFirstUnitsPort) {
  sims.FSim[1].Port.Kind = kPortLpt;
  EXPECT_EQ(Command("Verify serial or paralel"), Strings{"SIM is paralel"});
  sims.FSim[1].Port.Kind = kPortCom;
  EXPECT_EQ(Command("Verify serial or paralel"), Strings{"SIM is serial"});
}

// The levels reach the unit with a download of the first 64 words; the
// device window is restored afterwards.
TEST_F(CompanionChannelTest, ChipSelectLevelsGoOutWithAShortDownload) {
  struct Case {
    const char* sent;
    lhtype ce, oe;
  };
  const Case cases[] = {{"SET_CE_H", highl, lowl},
                        {"SET_OE_H", highl, highl},
                        {"SET_CE_L", lowl, highl},
                        {"SET_OE_L", lowl, lowl}};
  sims.LSim[1].DevEnd = 0x1FFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    host.calls.clear();
    EXPECT_EQ(Command(c.sent), Strings{std::string(c.sent) + "_Ok"});
    EXPECT_EQ(host.calls, Strings{"download 63"});
    EXPECT_EQ(sims.LSim[1].CELevel, c.ce);
    EXPECT_EQ(sims.LSim[1].OELevel, c.oe);
    EXPECT_EQ(sims.LSim[1].DevEnd, 0x1FFF);
  }
}

// Every command of the table is carried out and answered as its row says
// (its last reply is one the row names); a text that is no command, or an
// exact command with more after it, gets no answer.
TEST_F(CompanionChannelTest, EveryCommandOfTheTableIsAnswered) {
  for (const CompanionCommand& c : CompanionCommands()) {
    SCOPED_TRACE(std::string(c.text));
    ASSERT_EQ(FindCompanionCommand(c.text), &c);
    if (c.action == CompanionAction::Close) continue;  // ends the program
    const std::string text = std::string(c.text) + (c.prefix ? "x" : "");
    const Strings replies = Command(text);
    if (c.replies.empty()) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    ASSERT_FALSE(replies.empty());
    EXPECT_NE(c.replies.find(replies.back()), std::string_view::npos) << replies.back();
  }
  for (const char* other : {"Downloadx", "ResetOn now", "Hello"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(Command(other).empty());
  }
}

TEST_F(CompanionChannelTest, FailedDownloadTellsTheCompanionBetweenStartAndEnd) {
  host.during_download = [this] {
    channel.ReportDownloadFailure("Download_error:Communication_line_is_wrong_probably.");
  };
  EXPECT_EQ(Command("Download"),
            (Strings{"Download_start", "Download_error:Communication_line_is_wrong_probably.",
                     "Download_end"}));
}

TEST_F(CompanionChannelTest, ChannelThatCannotBeCreatedIsLogged) {
  MemorySharedBlocks broken;
  broken["SIM_ZELKOR"].fail_mutex = true;
  test::RecordingLog other_log;
  test::RecordingLog diagnostics;
  CompanionChannel other(broken, clock, other_log, texts, wall, sims, host, command_line,
                         &diagnostics);
  other.OpenCommandChannel();
  EXPECT_FALSE(other.ChannelOpen());
  // Started by the companion (/ZELKOR): the log and standard error say that
  // it cannot reach us, and why.
  const std::string why = "Error creating mutex in shared memory MUTEX_SIM_ZELKOR: refused";
  ASSERT_EQ(other_log.lines.size(), 2u);
  EXPECT_EQ(other_log.lines[0].text, why);
  EXPECT_EQ(other_log.lines[1].text, "No command channel for the companion program: " + why);
  ASSERT_EQ(diagnostics.lines.size(), 1u);
  EXPECT_EQ(diagnostics.lines[0].text, other_log.lines[1].text);
  other.PollCommandChannel();  // nothing to poll, nothing happens
  other.SendToCompanion("SIM_Found");
  EXPECT_EQ(other_log.lines.back().text, "   cmd to   ZELKOR: SIM_Found");
}

// A command that did not do its work says why between its usual replies, in
// a reply a script can tell from success.
TEST_F(CompanionChannelTest, FailuresAreAnsweredWithTheirReason) {
  struct Case {
    const char* what;
    std::string sent;
    HostOutcome load, download;
    std::string comm_message;  // what the protocol reports under a restricted scan
    Strings replies;
  };
  const HostOutcome ok;
  const std::vector<Case> cases = {
      {"file not loaded",
       "LoadFile/gone.hex",
       {false, "File not found: /gone.hex"},
       ok,
       "",
       {"LF_start", "LF_error:File not found: /gone.hex", "LF_end"}},
      {"download refused",
       "Download",
       ok,
       {false, "Download not allowed in demo mode"},
       "",
       {"Download_start", "Download_error:Download not allowed in demo mode", "Download_end"}},
      {"communication error told once",
       "Download",
       ok,
       {false, "Communication line is wrong probably."},
       "Download_error:Communication_line_is_wrong_probably.",
       {"Download_start", "Download_error:Communication_line_is_wrong_probably.", "Download_end"}},
      {"levels that did not reach the unit",
       "SET_CE_H",
       ok,
       {false, "Download canceled by user"},
       "",
       {"Download_error:Download canceled by user", "SET_CE_H_Ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.load = c.load;
    host.download = c.download;
    host.during_download = [this, &c] {
      if (!c.comm_message.empty()) channel.ReportDownloadFailure(c.comm_message);
    };
    EXPECT_EQ(Command(c.sent), c.replies);
  }
  sims.ActiveLSim = 0;
  host.calls.clear();
  EXPECT_EQ(Command("LoadFile/a.hex"),
            (Strings{"LF_start", "LF_error:No logical simulator is assigned.", "LF_end"}));
  EXPECT_TRUE(host.calls.empty());
}

// A reply waits (up to a second) for the companion to read the one before
// it; a companion that reads in time loses nothing, one that does not is
// noted in the log.
TEST_F(CompanionChannelTest, ReplyWaitsForTheOneBeforeToBeRead) {
  Strings read;
  host.during_download = [&] {
    std::string r;
    while (companion.Receive(2, r)) read.push_back(r);
  };
  companion.Send("Download");
  channel.PollCommandChannel();
  std::string last;
  ASSERT_TRUE(companion.Receive(2, last));
  read.push_back(last);
  EXPECT_EQ(read, (Strings{"Download_start", "Download_end"}));
  EXPECT_LT(clock.Idled(), 100u);

  host.during_download = nullptr;
  log.lines.clear();
  companion.Send("Download");
  channel.PollCommandChannel();
  EXPECT_GE(clock.Idled(), CompanionChannel::kReplyWaitMs);
  ASSERT_TRUE(companion.Receive(2, last));
  EXPECT_EQ(last, "Download_end");
  EXPECT_EQ(log.lines[2].text, "   ZELKOR did not read within 1 s: Download_start");
}

// A new command makes the unread replies to the one before stale: the
// replies the companion reads next are all its own.
TEST_F(CompanionChannelTest, NewCommandDropsUnreadRepliesOfTheOneBefore) {
  EXPECT_EQ(Command("Verify communication"), Strings{"KESTRO present"});
  const std::uint64_t idled = clock.Idled();
  companion.Send("ResetOn");
  channel.PollCommandChannel();
  EXPECT_LT(clock.Idled() - idled, 10u);  // no wait for the stale reply
  std::string r;
  ASSERT_TRUE(companion.Receive(2, r));
  EXPECT_EQ(r, "ResetOn_Ok");
  EXPECT_FALSE(companion.Receive(2, r));
}

// A command written before the program started (by a script that has gone
// since) is logged and dropped, and a program that made the channel removes
// it when it closes, so nothing sent to it waits for the next start.
TEST(CompanionChannelLife, CommandsDoNotOutliveThePrograms) {
  MemorySharedBlocks blocks;
  FakeClock clock;
  test::RecordingLog log;
  FixedWallClock wall{Stamp()};
  SimulatorState sims;
  RecordingHost host{sims};
  CommandLine command_line{{"/ZELKOR"}};
  command_line.ParseCommandLine();
  const TextService texts;
  {
    TSIM_ZELKOR ghost(blocks, 2, clock);
    ghost.Send("CloseProgram");
  }
  CompanionChannel program(blocks, clock, log, texts, wall, sims, host, command_line);
  program.OpenCommandChannel();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text,
            "   cmd from ZELKOR left from before the start, not carried out: CloseProgram");
  program.PollCommandChannel();
  EXPECT_TRUE(host.calls.empty());
  // The companion made the block: it stays for the companion.
  program.CloseChannels();
  EXPECT_TRUE(blocks.Exists("SIM_ZELKOR"));

  // A command whose client still waits for it (sent while this program was
  // starting) is this program's to carry out.
  {
    TSIM_ZELKOR waiting(blocks, 2, clock);
    waiting.Send("ResetOn");
  }
  blocks["SIM_ZELKOR"].client_active = true;
  log.lines.clear();
  CompanionChannel next(blocks, clock, log, texts, wall, sims, host, command_line);
  next.OpenCommandChannel();
  EXPECT_TRUE(log.lines.empty());
  next.PollCommandChannel();
  EXPECT_EQ(host.calls, Strings{"reset on"});

  MemorySharedBlocks fresh;
  CompanionChannel first(fresh, clock, log, texts, wall, sims, host, command_line);
  first.OpenCommandChannel();
  EXPECT_TRUE(fresh.Exists("SIM_ZELKOR"));
  first.CloseChannels();
  EXPECT_FALSE(fresh.Exists("SIM_ZELKOR"));
}

TEST(ApplySetSize, SizesWidthsAndRefusals) {
  struct Case {
    const char* command;
    mixtype width;
    std::int32_t buf_size;
    const char* reply;
    int type;  // -1: unchanged
  };
  const Case cases[] = {
      {"SetSize16", bajt, 0x80000, "Size is 2716", 0},
      {"SetSize32", bajt, 0x80000, "Size is 2732", 1},
      {"SetSize64", bajt, 0x80000, "Size is 2764", 2},
      {"SetSize128", bajt, 0x80000, "Size is 27128", 3},
      {"SetSize256", bajt, 0x80000, "Size is 27256", 4},
      {"SetSize512", bajt, 0x80000, "Size is 27512", 5},
      {"SetSize010", bajt, 0x80000, "Size is 27010", 6},
      {"SetSize020", bajt, 0x80000, "Size is 27020", 7},
      {"SetSize040", bajt, 0x80000, "Size is 27040", 8},
      {"SetSize100", slovo, 0x80000, "Size is 2x 27100", 9},
      {"SetSize512", slovo, 0x80000, "Size is 2x 27512", 5},
      {"SetSize16", dslovo, 0x800, "Size is 4x 2716", 0},
      {"SetSize512", bajt, 32768, "Size - ERROR", -1},
      {"SetSize32", bajt, 0x800, "Size - ERROR", -1},
      {"SetSize999", bajt, 0x80000, "Size - ERROR", -1},
      {"SetSize512 ", bajt, 0x80000, "Size - ERROR", -1},
      {"SetSize", bajt, 0x80000, "Size - ERROR", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SimulatorState sims;
    sims.ActiveLSim = 2;
    logsimtype& l = sims.LSim[2];
    l.Width = c.width;
    l.BufSize = c.buf_size;
    l.EpromType = 4;
    l.DevEnd = 0x1234;
    const logsimtype before = l;
    EXPECT_EQ(ApplySetSize(c.command, sims), c.reply);
    if (c.type < 0) {
      EXPECT_EQ(l, before);
    } else {
      EXPECT_EQ(l.EpromType, c.type);
      EXPECT_EQ(l.DevEnd, EpromSize(c.type) - 1);
      EXPECT_EQ(l.PinCount, EpromPins(c.type));
      EXPECT_EQ(l.Is27100, c.type == 9);
    }
  }
  SimulatorState none;
  const SimulatorState untouched = none;
  EXPECT_EQ(ApplySetSize("SetSize16", none), "Size - ERROR");
  EXPECT_EQ(none.LSim, untouched.LSim);
}

class ForwardedTest : public CompanionChannelTest {
 protected:
  ForwardedTest() { channel.SetArgumentChannel(&arguments); }
  void Forward(const Strings& params, std::int32_t token, std::int32_t value = 1) {
    if (!params.empty()) arguments.Write(params);
    channel.HandleAppMessage(receiver, token, value);
  }
  ForwardReceiver receiver;
};

TEST_F(ForwardedTest, ForwardedSwitches) {
  struct Case {
    Strings params;
    Strings calls;
    Strings replies;
  };
  const std::vector<Case> cases = {
      {{"/RESETON"}, {"reset on"}, {}},
      {{"/RESETOFF", "/DOWNLOAD"}, {"reset off", "download 524287"}, {}},
      {{"/SIZE27512"}, {}, {"Size is 27512"}},
      {{"/SIZE2716"}, {}, {"Size is 2716"}},
      {{"/SIZE27999"}, {}, {"Size - ERROR"}},
      {{"/FILE/home/u/Image.hex", "/CLOSE"}, {"load [/home/u/Image.hex]", "close"}, {}},
      {{"/MINIMIZE"}, {"minimise"}, {}},
      // Case is kept, so only upper-case switches act; others are ignored.
      {{"/download", "/ResetOn", "/TVBLPT", "/DOWNLOADX"}, {}, {}},
  };
  std::int32_t token = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.front());
    host.calls.clear();
    host.refreshes = 0;
    Forward(c.params, ++token);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(Replies(), c.replies);
    EXPECT_EQ(host.refreshes, static_cast<int>(c.params.size()));
    EXPECT_EQ(command_line.SavedParamCount, static_cast<int>(c.params.size()));
    EXPECT_EQ(command_line.ParamTable[0], c.params.front());
    EXPECT_FALSE(receiver.busy);
  }
}

// The start that forwarded a line learns what became of its load and
// download; a download after a file that did not load is not run.
TEST_F(ForwardedTest, OutcomeOfTheForwardedLoadAndDownload) {
  struct Case {
    const char* what;
    Strings params;
    bool load_ok, download_ok;
    int outcome;
    Strings calls;
  };
  const Case cases[] = {
      {"both done",
       {"/FILE/a.hex", "/DOWNLOAD"},
       true,
       true,
       kExitOk,
       {"load [/a.hex]", "download 524287"}},
      {"load failed: no download",
       {"/FILE/a.hex", "/DOWNLOAD"},
       false,
       true,
       kExitLoadFailed,
       {"load [/a.hex]"}},
      {"download failed",
       {"/FILE/a.hex", "/DOWNLOAD"},
       true,
       false,
       kExitDownloadFailed,
       {"load [/a.hex]", "download 524287"}},
      {"nothing to fail", {"/RESETON"}, true, true, kExitOk, {"reset on"}},
  };
  std::int32_t token = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    host.load = {c.load_ok, c.load_ok ? "" : "File not found: /a.hex"};
    host.download = {c.download_ok, c.download_ok ? "" : "Download canceled by user"};
    arguments.Write(c.params);
    EXPECT_EQ(channel.HandleAppMessage(receiver, ++token, 1), c.outcome);
    EXPECT_EQ(host.calls, c.calls);
    // A forwarded line has no companion to tell.
    EXPECT_TRUE(Replies().empty());
  }
  EXPECT_EQ(channel.HandleAppMessage(receiver, token, 1), kForwardIgnored);
  EXPECT_EQ(channel.HandleAppMessage(receiver, -1, 1), kForwardIgnored);
  EXPECT_EQ(channel.HandleAppMessage(receiver, ++token, 1), kForwardNotRun);  // block not ready
  EXPECT_EQ(channel.HandleAppMessage(receiver, ++token, 0), kExitOk);
}

TEST_F(ForwardedTest, TokensAndValuesThatRunNothing) {
  struct Case {
    const char* what;
    std::int32_t token, value;
    bool runs;
  };
  const Case cases[] = {
      {"first", 7, 1, true},          {"same token again", 7, 1, false}, {"token -1", -1, 1, false},
      {"no parameters", 8, 0, false}, {"new token", 9, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    arguments.Write({"/RESETON"});
    channel.HandleAppMessage(receiver, c.token, c.value);
    EXPECT_EQ(host.calls, c.runs ? Strings{"reset on"} : Strings{});
    EXPECT_FALSE(receiver.busy);
  }
  // A block that is not ready runs nothing either.
  host.calls.clear();
  channel.HandleAppMessage(receiver, 10, 1);
  EXPECT_TRUE(host.calls.empty());
}

// A forwarded line that arrives while one runs (its download pumps
// messages) is not run: only a line with date and time is logged.
TEST_F(ForwardedTest, LineArrivingWhileOneRunsIsOnlyLogged) {
  host.during_download = [&] {
    host.during_download = nullptr;
    arguments.Write({"/RESETON"});
    EXPECT_EQ(channel.HandleAppMessage(receiver, 51, 1), kForwardNotRun);
    EXPECT_TRUE(receiver.pending);
  };
  Forward({"/DOWNLOAD"}, 50);
  EXPECT_EQ(host.calls, Strings{"download 524287"});
  EXPECT_FALSE(receiver.pending);
  EXPECT_FALSE(receiver.busy);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back().text, "\r\n>> 02.01.2026, 03:04:05");
}

// Every one of the 30 arguments the channel carries runs.
TEST_F(ForwardedTest, EveryForwardedArgumentRuns) {
  Strings params(30, "/RESETON");
  Forward(params, 60);
  EXPECT_EQ(command_line.SavedParamCount, 30);
  EXPECT_EQ(host.calls.size(), 30u);
}

}  // namespace
}  // namespace ks
