// The companion's side of an exchange as scripts use it, against a program
// that polls the channel every 100 ms as the fake clock advances.
#include "ipc/companion_client.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/memory_shared_blocks.hpp"

namespace ks {
namespace {

namespace cc = command_channel;
using Strings = std::vector<std::string>;

// A program on side 1 that polls every 100 ms once `polls_from` has come:
// it takes a command (dropping unread replies, as the program does) and
// answers with the replies `answer` gives, one per poll, each only once the
// one before was read.
class PollingProgram {
 public:
  PollingProgram(MemorySharedBlocks& blocks, Clock& clock)
      : side_(blocks, cc::kProgramSide, clock) {}

  void Tick(std::uint32_t now) {
    if (now < polls_from || now - last_poll_ < 100) return;
    last_poll_ = now;
    if (!replies_.empty()) {
      if (side_.Lock(0)) {
        const bool free = side_.Data()[cc::SendSlot(cc::kProgramSide) + cc::kFullFlag] == 0;
        if (free) {
          cc::WriteSlot(side_.Data(), cc::SendSlot(cc::kProgramSide), replies_.front());
          replies_.pop_front();
        }
        side_.Unlock();
      }
      return;
    }
    std::string text, stale;
    if (side_.Receive(1, text, &stale)) {
      taken.push_back(text);
      for (const auto& r : answer(text)) replies_.push_back(r);
    }
  }
  // Puts a reply into the program's slot as an earlier command left it.
  void LeaveReply(const std::string& text) { side_.Send(text); }
  // A reply of an earlier command the program has yet to send.
  void Queue(const std::string& text) { replies_.push_back(text); }

  std::uint32_t polls_from = 0;
  std::function<Strings(const std::string&)> answer = [](const std::string&) { return Strings{}; };
  Strings taken;

 private:
  TSIM_ZELKOR side_;
  std::deque<std::string> replies_;
  std::uint32_t last_poll_ = 0;
};

// Time that passes only while the client idles; the program polls then.
class PollingClock final : public Clock {
 public:
  std::uint32_t Ticks() override { return now_; }
  void Idle(std::uint32_t ms) override {
    for (std::uint32_t i = 0; i < ms; ++i) {
      ++now_;
      if (program != nullptr) program->Tick(now_);
    }
  }
  std::uint32_t Now() const { return now_; }
  PollingProgram* program = nullptr;

 private:
  std::uint32_t now_ = 1;
};

struct Exchange {
  MemorySharedBlocks blocks;
  PollingClock clock;
  TSIM_ZELKOR companion{blocks, 2, clock, false};
  PollingProgram program{blocks, clock};
  bool program_runs = true;
  Strings printed;

  Exchange() { clock.program = &program; }
  CompanionClient Client(std::uint32_t budget) {
    return CompanionClient(companion, clock, budget, [this] { return program_runs; });
  }
  ClientStatus Call(const std::string& text, const Strings& expect, std::uint32_t budget = 5000) {
    return Client(budget).Call(text, expect, [&](const std::string& r) { printed.push_back(r); });
  }
  bool CommandWaiting() { return blocks["SIM_ZELKOR"].data[cc::kSlotSize + cc::kFullFlag] != 0; }
};

Strings Answers(const std::string& text) {
  if (text == "Verify communication") return {"KESTRO present"};
  if (text == "LoadFile/gone.hex")
    return {"LF_start", "LF_error:File not found: /gone.hex", "LF_end"};
  if (text.starts_with("LoadFile")) return {"LF_start", "LF_end"};
  if (text == "SetSize512") return {"Size - ERROR"};
  return {};
}

TEST(CompanionClient, OutcomeOfEachSituation) {
  struct Case {
    const char* what;
    std::string text;
    Strings expect;
    std::uint32_t polls_from;  // the program is busy until then
    bool program_runs;
    std::uint32_t budget;
    ClientStatus status;
    Strings printed;
  };
  const Case cases[] = {
      {"answered",
       "Verify communication",
       {},
       0,
       true,
       5000,
       ClientStatus::kOk,
       {"KESTRO present"}},
      {"every expected reply",
       "LoadFile/a.hex",
       {"LF_end"},
       0,
       true,
       5000,
       ClientStatus::kOk,
       {"LF_start", "LF_end"}},
      {"a busy program takes it late",
       "Verify communication",
       {},
       2000,
       true,
       5000,
       ClientStatus::kOk,
       {"KESTRO present"}},
      {"no program runs",
       "Verify communication",
       {},
       1u << 30,
       false,
       5000,
       ClientStatus::kNotTaken,
       {}},
      {"a program that never polls",
       "Verify communication",
       {},
       1u << 30,
       true,
       800,
       ClientStatus::kNotTaken,
       {}},
      {"the failure reply before the expected one",
       "LoadFile/gone.hex",
       {"LF_end"},
       0,
       true,
       5000,
       ClientStatus::kFailed,
       {"LF_start", "LF_error:File not found: /gone.hex", "LF_end"}},
      {"a failure that is the command's last reply",
       "SetSize512",
       {"Size is 27512"},
       0,
       true,
       5000,
       ClientStatus::kFailed,
       {"Size - ERROR"}},
      {"the expected reply never comes",
       "Unknown",
       {"Whatever"},
       0,
       true,
       700,
       ClientStatus::kTimeout,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange x;
    x.program.answer = Answers;
    x.program.polls_from = c.polls_from;
    x.program_runs = c.program_runs;
    EXPECT_EQ(x.Call(c.text, c.expect, c.budget), c.status);
    EXPECT_EQ(x.printed, c.printed);
    // Nothing is left behind to run in a program that polls later; the
    // budget bounds the whole exchange.
    EXPECT_FALSE(x.CommandWaiting());
    EXPECT_LE(x.clock.Now(), c.budget + 1);
    EXPECT_EQ(x.program.taken.size(), c.status == ClientStatus::kNotTaken ? 0u : 1u);
  }
}

// Without a running program the command is withdrawn after three polls'
// time, not at the end of the budget.
TEST(CompanionClient, NoProgramIsToldAfterThreePollPeriods) {
  Exchange x;
  x.program_runs = false;
  x.program.polls_from = 1u << 30;
  EXPECT_EQ(x.Client(60000).Send("CloseProgram"), ClientStatus::kNotTaken);
  EXPECT_GE(x.clock.Now(), CompanionClient::kTakeMs);
  EXPECT_LT(x.clock.Now(), 2 * CompanionClient::kTakeMs);
  EXPECT_FALSE(x.CommandWaiting());
}

// Replies to someone else's command, whether left unread before the call or
// sent while the program was still busy with that command, are not the
// answer to ours.
TEST(CompanionClient, RepliesToEarlierCommandsAreDropped) {
  Exchange x;
  x.program.answer = Answers;
  x.program.LeaveReply("LF_start");
  x.program.Queue("LF_end");  // written at its first poll, before it takes ours
  x.program.polls_from = 400;
  EXPECT_EQ(x.Call("LoadFile/b.hex", {"LF_end"}), ClientStatus::kOk);
  EXPECT_EQ(x.printed, (Strings{"LF_start", "LF_end"}));
  EXPECT_EQ(x.program.taken, Strings{"LoadFile/b.hex"});
  EXPECT_GT(x.clock.Now(), 500u);  // its own LF_end, not the earlier one at 400
}

TEST(CompanionClient, MutexThatStaysTakenIsLocked) {
  Exchange x;
  x.blocks["SIM_ZELKOR"].lock_times_out = true;
  EXPECT_EQ(x.Call("Verify communication", {}, 1000), ClientStatus::kLocked);
}

TEST(CompanionClient, FailureReplies) {
  for (const char* r :
       {"Download_error:Communication_line_is_wrong_probably.",
        "Download_error:Download not allowed in demo mode", "LF_error:x", "Size - ERROR"})
    EXPECT_TRUE(IsFailureReply(r)) << r;
  for (const char* r :
       {"Download_end", "LF_end", "Size is 27512", "KESTRO present", "SIM_No_Found"})
    EXPECT_FALSE(IsFailureReply(r)) << r;
}

}  // namespace
}  // namespace ks
