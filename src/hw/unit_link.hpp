#pragma once

#include <array>
#include <cstdint>

#include "common/clock.hpp"
#include "common/pump.hpp"

namespace ks {

class PortIo;
class SerialPort;
class LogSink;
class DialogService;
class TextService;
class ProgressService;
struct presenttype;

// What a line to a second-generation unit needs from the rest of the program.
struct LinkContext {
  PortIo& io;
  SerialPort& serial;
  Clock& clock;
  Pump pump;
  LogSink& log;
  DialogService& dialogs;
  const TextService& texts;
  ProgressService& progress;
};

// What the command layer does after a packet was sent, the same on every
// line: go on, look for the unit's attention signal (the line is not ready),
// send the packet again, or give up.
enum class SendOutcome { Ok, NotReady, Repeat, Failed };

// A line to one second-generation unit: a parallel port channel or a serial
// device. The packet and command layer sits above it and sees only this.
class UnitLink {
 public:
  virtual ~UnitLink() = default;
  // Opens the line to `unit` with its settings (parallel: port, channel and
  // the channel's select line raised; serial: device, rate and parity).
  // False (and a log line) when the line cannot be used.
  virtual bool Open(const presenttype& unit) = 0;
  // Asks the unit who it is; on success Reply() and ReportedSize() hold the
  // answer, on failure IdentifyError() says which check failed.
  virtual bool Identify() = 0;
  virtual SendOutcome SendPacket(const std::uint8_t* bytes, int length) = 0;
  // True when the unit signalled that it wants attention and was answered.
  virtual bool CheckAttention() = 0;
  // Lets go of the unit (parallel: the select line drops).
  virtual void Close() = 0;

  const std::array<std::uint8_t, 4>& Reply() const { return reply_; }
  std::uint32_t ReportedSize() const { return reported_size_; }
  int IdentifyError() const { return identify_error_; }

 protected:
  std::array<std::uint8_t, 4> reply_{};
  std::uint32_t reported_size_ = 0;
  int identify_error_ = 0;
};

// 8-bit sum with end-around carry: a carry out of bit 7 goes back into bit 0.
std::uint8_t EndAroundSum(const std::uint8_t* bytes, int n);

// The identify command: 0x00, 0x10, 0x00 and its checksum.
std::array<std::uint8_t, 4> IdentifyPacket();

// The checks of an identification reply, in the order they are made.
enum class ReplyFault { None, Echo, Marker, Checksum, MemoryCode };
ReplyFault CheckIdentifyReply(const std::array<std::uint8_t, 4>& reply, std::uint8_t request_sum);

// Memory size a valid identification reply reports.
constexpr std::uint32_t ReplyMemorySize(const std::array<std::uint8_t, 4>& reply) {
  return reply[2] == 2 ? 262144 : 524288;
}

}  // namespace ks
