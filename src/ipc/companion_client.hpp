#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "ipc/command_channel.hpp"

namespace ks {

// How a companion-side exchange ended.
enum class ClientStatus {
  kOk,
  kTimeout,   // the program took the command, but the replies did not come in time
  kLocked,    // the channel's mutex stayed taken for the whole time allowed
  kNotTaken,  // no program took the command (it was withdrawn again)
  kFailed,    // a reply of the failure kind came before the expected ones
};

// Replies that say the command did not do its work.
bool IsFailureReply(std::string_view reply);

// The companion's side of one exchange over the command channel, as a
// script needs it: every wait falls within one time budget counted from
// construction; replies that were waiting before the command went in belong
// to someone else's command and are dropped; a command counts as sent only
// once the program took it out of the slot.
class CompanionClient {
 public:
  // How long a program that polls every 100 ms may take to empty the slot.
  static constexpr std::uint32_t kTakeMs = 300;

  // `program_runs` tells whether a program that could take a command runs
  // at all; a command not taken within kTakeMs is withdrawn at once when
  // none does, else when the budget is spent.
  CompanionClient(TSIM_ZELKOR& channel, Clock& clock, std::uint32_t budget_ms,
                  std::function<bool()> program_runs);

  using ReplySink = std::function<void(const std::string&)>;

  // Puts `text` into the companion's slot and waits until it was taken.
  ClientStatus Send(std::string_view text);
  // Send, then the replies, each handed to `sink`, until every one of
  // `expect` came in order (none given: until the first reply).
  ClientStatus Call(std::string_view text, const std::vector<std::string>& expect,
                    const ReplySink& sink);
  // The next reply.
  ClientStatus Receive(const ReplySink& sink);

  // What the last status was about (the expected reply that did not come,
  // the reply that said failure), for the error line.
  const std::string& Detail() const { return detail_; }

 private:
  std::uint32_t Remaining();
  // Locks the channel within what is left of the budget; lock_refused_
  // tells whether a failure was the mutex's (not the budget's).
  bool Lock();
  bool lock_refused_ = false;
  static constexpr std::uint32_t kWithdrawLockMs = 100;
  // When the command is still in the slot: removes it (kNotTaken); kOk when
  // the program took it meanwhile; kLocked when the slot could not be
  // reached.
  ClientStatus Withdraw();

  TSIM_ZELKOR& channel_;
  Clock& clock_;
  std::uint32_t start_;
  std::uint32_t budget_;
  std::function<bool()> program_runs_;
  std::string detail_;
};

}  // namespace ks
