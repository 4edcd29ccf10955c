#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ks {

// A serial line exported to the network: "rfc2217://HOST:PORT" (telnet with
// the serial port control of RFC 2217) or "socket://HOST:PORT" (raw TCP to a
// line whose settings are fixed). HOST is a name, an IPv4 address or an IPv6
// address in brackets.
struct SerialUrl {
  enum class Kind { Rfc2217, Socket };
  Kind kind = Kind::Rfc2217;
  std::string host;
  std::uint16_t port = 0;
};

// True when `device` names a network line (by its scheme), whether or not
// the rest parses.
bool IsNetworkSerialName(std::string_view device);

// The URL, or nullopt with the reason in `why`.
std::optional<SerialUrl> ParseSerialUrl(std::string_view text, std::string& why);

}  // namespace ks
