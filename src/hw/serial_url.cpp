/*
 * Parses network serial URLs. The scheme picks the kind. The host is then split from the port,
 * either after a bracketed IPv6 address or at the last colon, and each part is checked by its
 * characters. The port is read as a decimal number from 1 to 65535. Every failure returns nullopt
 * with a short English reason in why; the serial port names use that reason in their problem list.
 */
#include "hw/serial_url.hpp"

#include <cctype>

namespace ks {
namespace {

constexpr std::string_view kRfc2217 = "rfc2217://";
constexpr std::string_view kSocket = "socket://";

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

bool HostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool IsNetworkSerialName(std::string_view device) {
  return StartsWith(device, kRfc2217) || StartsWith(device, kSocket);
}

std::optional<SerialUrl> ParseSerialUrl(std::string_view text, std::string& why) {
  SerialUrl url;
  std::string_view rest;
  if (StartsWith(text, kRfc2217)) {
    url.kind = SerialUrl::Kind::Rfc2217;
    rest = text.substr(kRfc2217.size());
  } else if (StartsWith(text, kSocket)) {
    url.kind = SerialUrl::Kind::Socket;
    rest = text.substr(kSocket.size());
  } else {
    why = "not rfc2217://HOST:PORT or socket://HOST:PORT";
    return std::nullopt;
  }
  std::string_view host, port;
  // Bracket form: "[::1]:23" gives the host "::1" and the port "23", with the brackets dropped.
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      why = "the IPv6 address has no closing bracket";
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    if (rest.empty() || rest[0] != ':') {
      why = "no port after the host";
      return std::nullopt;
    }
    port = rest.substr(1);
    // Only a loose check is made: hexadecimal digits, colons and dots.
    for (char c : host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
        why = "the IPv6 address is not one";
        return std::nullopt;
      }
  } else {
    // The split is at the last colon, so an unbracketed IPv6 address leaves colons in the host and
    // fails the character check below.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
      why = "no port after the host";
      return std::nullopt;
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    for (char c : host)
      if (!HostCharacter(c)) {
        why = "the host name has a character no host name has";
        return std::nullopt;
      }
  }
  if (host.empty()) {
    why = "no host";
    return std::nullopt;
  }
  // At most five digits keeps the number below 100000, so the accumulation cannot overflow before
  // the range check.
  if (port.empty() || port.size() > 5) {
    why = "the port is not a number from 1 to 65535";
    return std::nullopt;
  }
  std::uint32_t n = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      why = "the port is not a number from 1 to 65535";
      return std::nullopt;
    }
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // "0" and "65536" are refused here.
  if (n < 1 || n > 65535) {
    why = "the port is not a number from 1 to 65535";
    return std::nullopt;
  }
  url.host = std::string(host);
  url.port = static_cast<std::uint16_t>(n);
  return url;
}

}  // namespace ks
