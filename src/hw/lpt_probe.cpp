/*
 * Probes one parallel port for simulator units on its two channels and merges the results into a
 * scan's table of up to four units. ProbeLptA drives one control bit per channel through pattern
 * bits and expects a status bit to answer inverted. ProbeLptB selects each channel in turn and has
 * the protocol's parallel link check attention and identify the unit. Both put the port's control
 * register back, and ProbeLptB restores the data register too. A unit found on a channel goes into
 * the slot of the same number, ready for MergePortUnits.
 */
#include "hw/lpt_probe.hpp"

#include <utility>

#include "hw/lpt_link.hpp"
#include "hw/port_io.hpp"
#include "hw/protocol.hpp"

namespace ks {
namespace {

constexpr std::uint8_t kPatterns[4] = {0x55, 0x0F, 0xAA, 0xF0};

presenttype FoundUnit(std::uint8_t model, std::int32_t memory, std::uint16_t port, int entry,
                      int channel) {
  presenttype u;
  u.Present = true;
  u.Model = model;
  u.MemorySize = memory;
  u.Port.Kind = kPortLpt;
  u.Port.LptAddress = port;
  u.Port.Name = "LPT" + std::to_string(entry);
  u.Channel = static_cast<std::uint8_t>(channel);
  return u;
}

}  // namespace

PortProbe ProbeLptA(PortIo& io, DownloadProtocol& protocol, std::uint16_t port, int entry) {
  PortProbe probe;
  const std::uint16_t control = port + 2, status = port + 1;
  const std::uint8_t c = io.PortIn(control);
  // Channel 1 uses control bit 3 set as on and cleared as off, and channel 2 the reverse. Channel
  // 1 reads status bit 6 and channel 2 bit 7.
  const std::uint8_t on[2] = {static_cast<std::uint8_t>(c | 0x08),
                              static_cast<std::uint8_t>(c & 0xF7)};
  const std::uint8_t off[2] = {on[1], on[0]};
  const std::uint8_t echo[2] = {0x40, 0x80};
  for (int i = 0; i < 2; ++i) {
    bool present = true;
    for (std::uint8_t pattern : kPatterns) {
      for (int bit = 0; bit < 8 && present; ++bit) {
        const bool one = ((pattern >> bit) & 1) != 0;
        io.PortOut(control, one ? on[i] : off[i]);
        protocol.WaitMs(1);
        const bool high = (io.PortIn(status) & echo[i]) != 0;
        // A 1 must read low and a 0 high, e.g. bit 0 of 0x55 is 1, so status must read low. One
        // wrong bit ends the channel, so all 32 bits must pass.
        present = one ? !high : high;
      }
      if (!present) break;
    }
    // First-generation units are recorded with a memory size of 65536.
    if (present) probe.units[i + 1] = FoundUnit(kModelFirstGen, 65536, port, entry, i + 1);
  }
  io.PortOut(control, c);
  return probe;
}

PortProbe ProbeLptB(PortIo& io, DownloadProtocol& protocol, std::uint16_t port, int entry) {
  PortProbe probe;
  const std::uint16_t control = port + 2;
  const std::uint8_t data = io.PortIn(port);
  const std::uint8_t c = io.PortIn(control);
  // The data lines are held at 0 while probing. Control bit 3 selects channel 1 and bit 0 selects
  // channel 2, and the other bit is cleared.
  io.PortOut(port, 0);
  for (int channel = 1; channel <= 2; ++channel) {
    const std::uint8_t select = channel == 1 ? 0x08 : 0x01;
    const std::uint8_t other = channel == 1 ? 0x01 : 0x08;
    io.PortOut(control, static_cast<std::uint8_t>((io.PortIn(control) | select) & ~other));
    protocol.WaitMs(5);
    LptLink& link = protocol.Lpt();
    link.Bind(port, channel);
    // The attention result is ignored; only identification decides whether a unit is there.
    link.CheckAttention();
    if (link.Identify())
      probe.units[channel] = FoundUnit(
          kModelSecondGen, static_cast<std::int32_t>(link.ReportedSize()), port, entry, channel);
  }
  io.PortOut(control, c);
  io.PortOut(port, data);
  return probe;
}

int FirstFreeSlot(const fsimtype& table) {
  for (int s = 1; s <= 4; ++s)
    if (!table[s].Present) return s;
  return 0;
}

// With no unit on channel 2, a lone channel-1 unit takes the first free slot, or is dropped when
// all four are taken. When there is one, the first such port of a scan swaps tables: its units
// keep slots 1 and 2, and the earlier units become `other`.
void MergePortUnits(fsimtype& result, PortProbe probe, bool& exchanged) {
  if (!probe.units[2].Present) {
    if (!probe.units[1].Present) return;
    if (const int s = FirstFreeSlot(result)) result[s] = probe.units[1];
    return;
  }
  if (!exchanged) {
    std::swap(result, probe.units);
    exchanged = true;
  }
  fsimtype& other = probe.units;
  int next = 1;
  // Each empty slot takes the next present unit of `other`; units that find no slot are dropped.
  for (int s = 1; s <= 4; ++s) {
    if (result[s].Present) continue;
    while (next <= 4 && !other[next].Present) ++next;
    if (next > 4) break;
    result[s] = other[next];
    other[next].Present = false;
  }
  // A port with a unit on channel 2 only, and nothing found before it, would
  // leave slot 1 empty: units close up so that physical simulator 1 exists.
  int to = 1;
  // Keeps the order, e.g. filled slots 2 and 4 move to 1 and 2.
  for (int from = 1; from <= 4; ++from)
    if (result[from].Present) {
      if (from != to) std::swap(result[to], result[from]);
      ++to;
    }
}

}  // namespace ks
