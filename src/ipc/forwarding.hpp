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

}  // namespace ks
