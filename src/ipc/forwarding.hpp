#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/argument_channel.hpp"

namespace ks {

// The registered message that announces a forwarded command line, and the
// message a second instance sends the first one.
inline constexpr const char* kSimMessageText = "SIM_MESSAGE_";
inline constexpr std::uint32_t kOneInstanceMessage = 1324;
// The running instance's answer to a forwarded command line: the token it
// came with, and what became of its load and download (the program's exit
// codes, or kForwardNotRun).
inline constexpr std::uint32_t kForwardOutcomeMessage = 1325;

// What forwarding needs from the system.
class ForwardServices {
 public:
  virtual ~ForwardServices() = default;
  // Lets `ms` milliseconds pass (processing messages where there are any).
  virtual void Wait(std::uint32_t ms) = 0;
  virtual std::uint32_t RandomToken() = 0;
  // The message to every running instance: token and value.
  virtual void Broadcast(std::int32_t token, std::int32_t value) = 0;
};

// Writes `params` into the argument block (when there are any; `block` may
// be nullptr when the channel could not be created, and then the message
// carries value 0) and announces them with a fresh token. The token is never
// 0 or -1, the values a receiver treats as already seen or to be ignored.
// Returns the token.
std::int32_t ForwardCommandLine(TSIM_SIM* block, const std::vector<std::string>& params,
                                ForwardServices& services);

// The parameters as a starting process forwards them: a relative "/FILE"
// name is made absolute in `cwd` (the running instance works in another
// folder), and the switches the running instance acts on are written in
// upper case, as it compares them.
std::vector<std::string> PrepareForwardedParameters(const std::vector<std::string>& params,
                                                    const std::string& cwd);
// Whether forwarded `params` ask for a load or a download, whose outcome
// the start that forwards them waits for.
bool ForwardAwaitsOutcome(const std::vector<std::string>& params);
// The exit code of the start that forwarded `params`, from the running
// instance's `outcome` (kForwardNotRun also when none came): the code of
// what did not happen, the load first.
int ForwardExitCode(const std::vector<std::string>& params, int outcome);

}  // namespace ks
