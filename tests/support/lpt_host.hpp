/*
 * Drives a simulator unit through a PortIo at `base` (data), base+1 (status) and base+2 (control),
 * with the Clock's ticks bounding every wait. Channel 1 and any other channel use different
 * select, data and clock bits, which the three static helpers choose. SendPacket strobes bytes out
 * and watches the clock and data lines, and ReceiveReply clocks 32 reply bits in by toggling
 * select; Identify runs both for one 4-byte command and checks the reply. CheckAttention and
 * WriteByteA use the lines directly, and last_reply keeps Identify's last reply.
 */
#pragma once

// The host side of the parallel-port simulator protocols, written here from
// the protocol description to drive the unit models the way the program will.

#include <array>
#include <cstdint>
#include <vector>

#include "common/clock.hpp"
#include "common/wait.hpp"
#include "emu/torvan_b_unit.hpp"
#include "hw/port_io.hpp"
#include "hw/tick_deadline.hpp"

namespace ks::test {

class LptHost {
 public:
  LptHost(PortIo& io, Clock& clock, std::uint16_t base) : io_(io), clock_(clock), b_(base) {}

  std::uint8_t Status() { return io_.PortIn(b_ + 1); }
  std::uint8_t Control() { return io_.PortIn(b_ + 2); }
  void SetControl(std::uint8_t v) { io_.PortOut(b_ + 2, v); }
  static std::uint8_t SelectBit(int ch) { return ch == 1 ? 0x08 : 0x01; }
  static std::uint8_t DataBit(int ch) { return ch == 1 ? 0x08 : 0x10; }
  // For channel 1 the clock is active when status bit 0x80 is high; for any other channel it is
  // active when bit 0x40 is low.
  static bool ClockBit(int ch, std::uint8_t status) {
    return ch == 1 ? (status & 0x80) != 0 : (~status & 0x40) != 0;
  }

  // Returns 0 on success; 2 when the clock is still active 500 ticks after a strobe; 3 when data
  // goes low before the last byte, after sending 0xFF with one more strobe; 4 when data is low
  // after the last byte.
  int SendPacket(int ch, const std::vector<std::uint8_t>& packet) {
    const std::uint8_t c = Control();
    for (std::size_t i = 0; i < packet.size(); ++i) {
      io_.PortOut(b_, packet[i]);
      SetControl(c | 0x02);
      SetControl(c | 0x02);
      SetControl(c & ~0x02);
      std::uint32_t strobe = clock_.Ticks();
      std::uint8_t s = Status();
      if (!ClockBit(ch, s))
        for (int k = 0; k < 5; ++k) Control();
      while (ClockBit(ch, s)) {
        if (TicksSince(strobe, clock_.Ticks()) >= 500) return 2;
        s = Status();
      }
      if ((s & DataBit(ch)) == 0 && i + 1 < packet.size()) {
        io_.PortOut(b_, 0xFF);
        SetControl(c | 0x02);
        SetControl(c & ~0x02);
        return 3;
      }
    }
    return (Status() & DataBit(ch)) == 0 ? 4 : 0;
  }

  // Sets 0x02 and the channel's select bit. For each of 32 bits it waits up to 200 ticks for the
  // clock to leave the expected level, returning 3 on timeout, then keeps the last of 20 status
  // reads. A 1 goes into bit bit%8 of byte bit/8, so bit 9 sets 0x02 in reply[1]. Select toggles
  // after each bit, and 0x02 is cleared at the end.
  int ReceiveReply(int ch, std::array<std::uint8_t, 4>& reply) {
    reply = {};
    std::uint8_t c = static_cast<std::uint8_t>(Control() | 0x02 | SelectBit(ch));
    SetControl(c);
    bool expected = true;
    int result = 0;
    for (int bit = 0; bit < 32 && result == 0; ++bit) {
      const std::uint32_t start = clock_.Ticks();
      while (ClockBit(ch, Status()) == expected) {
        if (TicksSince(start, clock_.Ticks()) >= 200) {
          result = 3;
          break;
        }
      }
      if (result != 0) break;
      expected = !expected;
      std::uint8_t s = 0;
      for (int k = 0; k < 20; ++k) s = Status();
      if (s & DataBit(ch))
        reply[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
      c ^= SelectBit(ch);
      SetControl(c);
    }
    SetControl(Control() & ~0x02);
    return result;
  }

  // Returns the memory code's size, 0 on failure (`reason` as the program keeps it).
  std::uint32_t Identify(int ch, int* reason = nullptr) {
    // The command is 0x00, 0x10, 0x00 and a checksum. Size code 2 gives 262144 and 4 gives 524288;
    // any failure returns 0 and sets the reason code that the checks below assign.
    std::vector<std::uint8_t> p = {0x00, 0x10, 0x00};
    p.push_back(emu::UnitChecksum(p.data(), 3));
    int why = 0;
    std::array<std::uint8_t, 4> r{};
    const int sent = SendPacket(ch, p);
    if (sent != 0)
      why = sent == 4 ? 2 : 1;
    else if (ReceiveReply(ch, r) == 3)
      why = 3;
    else if (r[0] != p[3])
      why = 4;
    else if (r[1] != 0x10)
      why = 6;
    else if (emu::UnitChecksum(r.data(), 3) != r[3])
      why = 7;
    else if (r[2] != 2 && r[2] != 4)
      why = 5;
    // Stored even on failure; a failed send leaves all four bytes zero.
    last_reply = r;
    if (reason != nullptr) *reason = why;
    return why != 0 ? 0 : (r[2] == 2 ? 262144u : 524288u);
  }

  // Samples the data bit every idle tick for 2 ticks and returns false as soon as both levels are
  // seen. On a steady level it raises 0x02 for 60 ms, lowers it, waits 50 ms and returns true.
  bool CheckAttention(int ch) {
    CoarseDeadline d;
    d.TickDeadline(clock_, 2);
    unsigned ones = 0, zeros = 0;
    while (!d.TickExpired(clock_)) {
      if (Status() & DataBit(ch))
        ++ones;
      else
        ++zeros;
      if (ones && zeros) return false;
      clock_.Idle(1);
    }
    SetControl(Control() | 0x02);
    WaitMs(clock_, Pump{}, 60);
    SetControl(Control() & ~0x02);
    WaitMs(clock_, Pump{}, 50);
    return true;
  }

  static std::vector<std::uint8_t> Command(std::uint8_t code, std::uint8_t parameter) {
    std::vector<std::uint8_t> p = {0x00, code, parameter};
    p.push_back(emu::UnitChecksum(p.data(), 3));
    return p;
  }

  // Sends 8 bits LSB first, keeping data bits 0xF8 as read, with 0x20 set. Each byte gets 0x04 for
  // a 0 in the address high byte, 0x02 for a 0 in the low byte, and 0x01 for a 1 in the value.
  // Each is written, then again with 0x20 cleared, then as built. Example: address 0x0100, value 1
  // at k=0 adds 0x02|0x01.
  void WriteByteA(std::uint16_t address, std::uint8_t value) {
    const std::uint8_t d = static_cast<std::uint8_t>((io_.PortIn(b_) & 0xF8) | 0x20);
    std::uint8_t v = d;
    for (int k = 0; k < 8; ++k) {
      v = d;
      if (((address >> 8) >> k & 1) == 0) v |= 0x04;
      if (((address & 0xFF) >> k & 1) == 0) v |= 0x02;
      if ((value >> k) & 1) v |= 0x01;
      io_.PortOut(b_, v);
      io_.PortOut(b_, v & 0xDF);
      io_.PortOut(b_, v);
    }
    io_.PortOut(b_, v & 0xEF);
    io_.PortOut(b_, v);
  }

  std::array<std::uint8_t, 4> last_reply{};

 private:
  PortIo& io_;
  Clock& clock_;
  std::uint16_t b_;
};

}  // namespace ks::test
