// The receive path of a serial line reached over RFC 2217 (or a raw socket):
// whatever a remote sends — telnet garbage, endless option negotiation,
// NUL floods, sub-negotiations cut short — is taken in pieces as a socket
// would give them, between the program's reads, writes and setting changes.
//
// Input: one option byte (bit 0: raw socket instead of telnet; bits 1..7:
// piece length), then the remote's bytes. The line must never hand out more
// bytes than the remote sent, and what it answers must stay in proportion to
// what it received.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hw/serial_url.hpp"
#include "platform/network_serial_port.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t option = data[0];
  ++data;
  --size;
  const bool raw = (option & 1) != 0;
  const std::size_t piece = std::max<std::size_t>(1, option >> 1);

  ks::NetworkSerialPort port([](const std::string&) { return std::string(); });
  std::size_t sent = 0;
  port.StartProtocol(raw ? ks::SerialUrl::Kind::Socket : ks::SerialUrl::Kind::Rfc2217,
                     [&sent](const char*, std::size_t n) { sent += n; });
  const std::size_t opening = sent;
  std::size_t read = 0;
  std::uint8_t out[300];
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    port.Receive(data + at, n);
    // The program's side in between: it reads, writes a packet and changes
    // the line as a download would.
    read += static_cast<std::size_t>(port.Read(out, static_cast<int>(sizeof out)));
    const std::uint8_t packet[4] = {0x00, 0x10, 0x00, 0xFF};
    port.Write(packet, 4);
    if ((at / piece) % 7 == 3) port.SetBreak(true);
    port.TakeErrors();
  }
  while (int n = port.Read(out, static_cast<int>(sizeof out))) read += static_cast<std::size_t>(n);
  if (read > size) std::abort();  // bytes the remote never sent
  // Answers to negotiation: a few bytes for each byte received at most.
  if (sent - opening > 16 * size + 64) std::abort();
  return 0;
}
