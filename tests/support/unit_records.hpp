#pragma once

// Physical simulator records as detection leaves them, written in one line:
//   PresentUnit(sims, 1).Lpt("LPT1", 0x378, 2).Memory(262144);
//   PresentUnit(sims, 3).Com("COM3").InLogical(1);

#include <cstdint>
#include <string>

#include "sim/sim_records.hpp"

namespace ks::test {

class UnitRecord {
 public:
  // Physical simulator n starts over as a present second-generation unit
  // with its default memory, in no logical simulator.
  UnitRecord(SimulatorState& sims, int n) : u_(sims.FSim[n]) {
    u_ = presenttype{};
    u_.Present = true;
  }

  UnitRecord& Lpt(const std::string& name, std::uint16_t address, int channel = 1) {
    u_.Port.Kind = kPortLpt;
    u_.Port.Name = name;
    u_.Port.LptAddress = address;
    u_.Channel = static_cast<std::uint8_t>(channel);
    return *this;
  }
  // A serial unit answers at 57600 baud without parity or at 115200 with
  // even parity.
  UnitRecord& Com(const std::string& name, std::uint32_t baud = 115200) {
    u_.Port.Kind = kPortCom;
    u_.Port.Name = name;
    u_.Port.BaudRate = baud;
    u_.Port.Parity = baud == 57600 ? 'N' : 'E';
    return *this;
  }
  // A TORVAN-A: first generation, 64 KiB.
  UnitRecord& FirstGen() {
    u_.Model = kModelFirstGen;
    u_.MemorySize = 65536;
    return *this;
  }
  UnitRecord& Memory(std::int32_t bytes) {
    u_.MemorySize = bytes;
    return *this;
  }
  UnitRecord& InLogical(int l) {
    u_.LogicalSim = static_cast<std::uint8_t>(l);
    return *this;
  }
  presenttype& Record() { return u_; }

 private:
  presenttype& u_;
};

inline UnitRecord PresentUnit(SimulatorState& sims, int n) {
  return UnitRecord(sims, n);
}

}  // namespace ks::test
