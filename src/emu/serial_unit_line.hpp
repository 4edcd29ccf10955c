#pragma once

#include <cstdint>
#include <vector>

#include "emu/fault_plan.hpp"
#include "emu/torvan_b_core.hpp"

namespace ks::emu {

// A second-generation unit as a serial line sees it: every complete packet
// is answered with its checksum byte when it was taken, with the complement
// of that byte when it was refused, and the identify command with its four
// reply bytes instead. Injects the faults of its plan. A first byte no
// packet starts with makes the unit ignore the line until it pauses.
class SerialUnitLine {
 public:
  explicit SerialUnitLine(std::uint32_t memory_size, FaultPlan faults = {})
      : core_(memory_size), faults_(std::move(faults)) {}

  // One received byte; the unit's answer, if any, is appended to `answer`.
  // True when the byte completed a packet (then LastPacket() holds it).
  bool Receive(std::uint8_t byte, std::vector<std::uint8_t>& answer);
  // The line paused: a half-received packet is dropped, noise is over.
  void Pause() {
    core_.Abort();
    discarding_ = false;
  }
  bool InPacket() const { return core_.InPacket() || discarding_; }

  const TorvanBCore& Core() const { return core_; }
  FaultPlan& Faults() { return faults_; }
  const std::vector<std::uint8_t>& LastPacket() const { return last_packet_; }
  std::uint64_t Packets() const { return packets_; }
  // Packets refused (and first bytes no packet starts with).
  std::uint64_t Refused() const { return refused_; }
  // Packets received again right after they were refused or went unanswered.
  std::uint64_t Repeats() const { return repeats_; }

 private:
  TorvanBCore core_;
  FaultPlan faults_;
  bool discarding_ = false;
  std::uint64_t packets_ = 0, refused_ = 0, repeats_ = 0;
  std::vector<std::uint8_t> last_packet_;
  // The last packet that was refused or went unanswered: the host sends it
  // again, and that repetition is counted.
  std::vector<std::uint8_t> failed_;
};

}  // namespace ks::emu
