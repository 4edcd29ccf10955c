/*
 * Runs the companion side of one command-channel exchange, with every wait drawn from a single
 * time budget counted from construction. Send drops leftover replies, writes the command into the
 * companion's send slot, and polls until the program empties it. If no program runs or the budget
 * is spent, Send withdraws the command. Call sends when text is given, then polls the receive
 * slot, hands each reply to the sink and matches the expected replies in order; Receive is Call
 * with neither. Every slot access sits between Lock and Unlock, and Lock records whether a refusal
 * came from the mutex, so a timeout can be reported as kLocked.
 */
#include "ipc/companion_client.hpp"

#include <algorithm>

namespace ks {

using namespace command_channel;

namespace {

// The slot index passed to SendSlot and ReceiveSlot for every access this client makes.
constexpr int kCompanionSide = 2;

// After a failure reply the command's own closing reply ends the wait:
// "Size - ERROR" is one, "LF_end", "Download_end" and "…_Ok" are the others.
bool ClosesCommand(std::string_view reply) {
  return reply == "Size - ERROR" || reply.ends_with("_end") || reply.ends_with("_Ok");
}

}  // namespace

// Only prefixes are checked, so the reason after the colon may be anything; "Size - ERROR" is both
// a failure and a closing reply.
bool IsFailureReply(std::string_view reply) {
  return reply.starts_with("Download_error:") || reply.starts_with("LF_error:") ||
         reply == "Size - ERROR";
}

CompanionClient::CompanionClient(TSIM_ZELKOR& channel, Clock& clock, std::uint32_t budget_ms,
                                 std::function<bool()> program_runs)
    : channel_(channel),
      clock_(clock),
      start_(clock.Ticks()),
      budget_(budget_ms),
      program_runs_(std::move(program_runs)) {}

std::uint32_t CompanionClient::Remaining() {
  const std::uint32_t spent = TicksSince(start_, clock_.Ticks());
  // Saturates instead of underflowing: with a budget of 1000 and 1200 spent, the result is 0.
  return spent >= budget_ ? 0 : budget_ - spent;
}

bool CompanionClient::Lock() {
  const std::uint32_t left = Remaining();
  // The wait is capped by both kLockTimeoutMs and what is left, e.g. 50 ms left waits at most 50.
  // With nothing left, no lock is tried and lock_refused_ is cleared, so a timeout is blamed on
  // the budget.
  lock_refused_ = left > 0 && !channel_.Lock(std::min(left, kLockTimeoutMs));
  return left > 0 && !lock_refused_;
}

ClientStatus CompanionClient::Withdraw() {
  // A command left in the slot would run in whatever program polls next, so
  // the mutex is worth a short wait beyond the budget.
  if (!channel_.Lock(kWithdrawLockMs)) return ClientStatus::kLocked;
  std::string withdrawn;
  // True means the command was still in the slot and is now removed; false means the program took
  // it meanwhile.
  const bool still_there = TakeSlot(channel_.Data(), SendSlot(kCompanionSide), withdrawn);
  channel_.Unlock();
  return still_there ? ClientStatus::kNotTaken : ClientStatus::kOk;
}

ClientStatus CompanionClient::Send(std::string_view text) {
  detail_.clear();
  if (!Lock()) return ClientStatus::kLocked;
  std::string stale;
  // Replies already waiting answer an earlier command; dropping them keeps Call from matching them
  // against this one.
  TakeSlot(channel_.Data(), ReceiveSlot(kCompanionSide), stale);
  WriteSlot(channel_.Data(), SendSlot(kCompanionSide), text);
  channel_.Unlock();

  const std::uint32_t sent = clock_.Ticks();
  bool asked = false;
  for (;;) {
    if (Lock()) {
      // Until the program takes the command, whatever it sends answers an
      // earlier one.
      const bool taken = channel_.Data()[SendSlot(kCompanionSide) + kFullFlag] == 0;
      if (!taken) TakeSlot(channel_.Data(), ReceiveSlot(kCompanionSide), stale);
      channel_.Unlock();
      if (taken) return ClientStatus::kOk;
    }
    const bool late = TicksSince(sent, clock_.Ticks()) >= kTakeMs;
    // program_runs_ is asked only once, the first time kTakeMs has passed; when no program runs,
    // the command is withdrawn at once instead of waiting out the budget.
    if (late && !asked) {
      asked = true;
      if (!program_runs_()) return Withdraw();
    }
    if (Remaining() == 0) return Withdraw();
    clock_.Idle(1);
  }
}

ClientStatus CompanionClient::Receive(const ReplySink& sink) {
  return Call({}, {}, sink);
}

ClientStatus CompanionClient::Call(std::string_view text, const std::vector<std::string>& expect,
                                   const ReplySink& sink) {
  if (!text.empty()) {
    const ClientStatus s = Send(text);
    if (s != ClientStatus::kOk) return s;
  }
  std::size_t matched = 0;
  bool failed = false;
  for (;;) {
    std::string reply;
    bool got = false;
    if (Lock()) {
      got = TakeSlot(channel_.Data(), ReceiveSlot(kCompanionSide), reply);
      channel_.Unlock();
    }
    if (got) {
      sink(reply);
      // Only the first failure reply is kept in detail_; later replies still reach the sink.
      if (IsFailureReply(reply) && !failed) {
        failed = true;
        detail_ = reply;
      }
      if (expect.empty()) return failed ? ClientStatus::kFailed : ClientStatus::kOk;
      // A reply unequal to expect[matched] does not advance. For example, with expect
      // {"LF_start","LF_end"} the replies LF_start, LF_error:x, LF_end reach matched 2 and return
      // kFailed.
      if (reply == expect[matched] && ++matched == expect.size())
        return failed ? ClientStatus::kFailed : ClientStatus::kOk;
      // After a failure, a closing reply ends the wait even though expected replies are missing.
      if (failed && ClosesCommand(reply)) return ClientStatus::kFailed;
      continue;
    }
    if (Remaining() == 0) {
      // A seen failure outranks a refused lock, which outranks a plain timeout; detail_ then names
      // the expected reply that never came.
      if (failed) return ClientStatus::kFailed;
      if (lock_refused_) return ClientStatus::kLocked;
      detail_ = expect.empty() ? std::string() : expect[matched];
      return ClientStatus::kTimeout;
    }
    clock_.Idle(1);
  }
}

}  // namespace ks
