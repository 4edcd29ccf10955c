#pragma once

#include <cstdint>

#include "sim/sim_records.hpp"

namespace ks {

class PortIo;
class DownloadProtocol;

// What one parallel port holds: channel 1 in slot 1, channel 2 in slot 2.
struct PortProbe {
  fsimtype units;
  bool Found() const { return units[1].Present || units[2].Present; }
};

// Looks for first-generation units on both channels of the port at `port`
// (table entry `entry`): each channel must echo 32 pattern bits.
PortProbe ProbeLptA(PortIo& io, DownloadProtocol& protocol, std::uint16_t port, int entry);

// Looks for second-generation units on both channels: attention, then
// identification. The port's data and control registers are put back.
PortProbe ProbeLptB(PortIo& io, DownloadProtocol& protocol, std::uint16_t port, int entry);

// Puts the units of one port into the scan's result table. A single unit
// takes the first free slot; the first port of a scan with a unit on channel 2
// takes slots 1 and 2 and the units found before move behind it. At most four
// units are kept, without gaps. `exchanged` remembers, for one scan, that the exchange was
// made.
void MergePortUnits(fsimtype& result, PortProbe probe, bool& exchanged);

// The first free slot of `table` (0 when it is full).
int FirstFreeSlot(const fsimtype& table);

}  // namespace ks
