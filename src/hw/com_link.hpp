#pragma once

#include <cstdint>

#include "hw/unit_link.hpp"

namespace ks {

struct SerialErrors;

// How a packet went over a serial line.
enum class ComSend {
  Ok,
  QueueBusy,  // the output queue was not empty: nothing was sent
  NoAnswer,   // no answer byte in time, or not the packet's checksum
  Framing,
  Parity,
  Overrun,
  Break,
  IoError,
  ModeError,
  RxOverflow,
  TxFull,
};

// The two lines a unit listens on: 57600 baud 8N1 or 115200 baud 8E1.
struct SerialLineSettings {
  std::uint32_t baud = 115200;
  char parity = 'E';
};

// A second-generation unit on a serial line. Every packet is answered by one
// byte (the packet's checksum when it was taken), the identify command by its
// four reply bytes; a unit asks for attention with a break.
class ComLink final : public UnitLink {
 public:
  // Binds the serial line's break event.
  explicit ComLink(LinkContext ctx);

  bool Open(const presenttype& unit) override;
  bool Identify() override;
  SendOutcome SendPacket(const std::uint8_t* bytes, int length) override;
  bool CheckAttention() override { return CheckAttention(true); }
  // The serial line is let go of, so that other programs may use it.
  void Close() override;

  ComSend Send(const std::uint8_t* bytes, int length);
  // Answers a break with a break; with `identify`, the unit is identified
  // after it (and the line set up again when that fails).
  bool CheckAttention(bool identify);

  // The line settings used by ApplySettings.
  void UseSettings(SerialLineSettings settings) { settings_ = settings; }
  const SerialLineSettings& Settings() const { return settings_; }
  // Puts the settings on the open device (rate, 8 data bits, 1 stop bit,
  // parity, RTS handshake) and lets the line settle.
  void ApplySettings();
  // Finds which of the two lines the unit answers on: 57600 8N1 first, and
  // 115200 8E1 when the probe goes unanswered. False when the line is not
  // ready to send at all.
  bool ProbeRate();
  bool BreakSeen() const { return break_seen_; }

 private:
  void WaitMs(std::uint32_t ms);
  void Show(const char* english);

  LinkContext ctx_;
  SerialLineSettings settings_;
  bool break_seen_ = false;
};

}  // namespace ks
