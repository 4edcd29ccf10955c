#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// A forwarded command line that was not carried out (it came while another
// ran, or before the program was ready): its sender learns so.
inline constexpr int kForwardNotRun = -1;
// A message that is no command line of a sender waiting for it (a token
// already seen, or -1): nobody is told anything.
inline constexpr int kForwardIgnored = -2;
// A command line taken from the block that runs later (a window or an
// operation is open); its sender is told when it ran.
inline constexpr int kForwardDeferred = -3;

// What the controller keeps for forwarded command lines.
struct ForwardReceiver {
  std::int32_t last_token = 0;
  bool busy = false;     // a forwarded command line is being executed
  bool pending = false;  // another one arrived meanwhile
};

// The companion program's command channel, and command lines forwarded by
// later starts of the program.
class CompanionRole {
 public:
  virtual ~CompanionRole() = default;
  virtual void OpenCommandChannel() = 0;
  virtual void CloseChannels() = 0;
  virtual void PollCommandChannel() = 0;
  // A forwarded command line announced by a later start (the application
  // message with its token and value); `receiver` is the controller's
  // receiver state (last accepted token, busy and pending flags). Returns
  // what became of it for the start that sent it: kForwardIgnored,
  // kForwardNotRun, or the program's exit code for its load and download
  // (0 when both were done or none was asked for).
  virtual int HandleAppMessage(ForwardReceiver& receiver, std::int32_t token,
                               std::int32_t value) = 0;
  // The two halves of HandleAppMessage, for a line that must wait: takes the
  // parameters out of the block (kExitOk with `params`, which are empty when
  // the message announced none; or kForwardIgnored, kForwardNotRun), and
  // runs parameters taken before.
  virtual int TakeForwarded(ForwardReceiver& receiver, std::int32_t token, std::int32_t value,
                            std::vector<std::string>& params) = 0;
  virtual int RunForwarded(ForwardReceiver& receiver, const std::vector<std::string>& params) = 0;
  // A line to the companion program ("SIM_Found", "SIM_No_Found").
  virtual void SendToCompanion(std::string_view text) = 0;
};

}  // namespace ks
