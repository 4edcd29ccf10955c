#include "emu/serial_unit_line.hpp"

namespace ks::emu {

bool SerialUnitLine::Receive(std::uint8_t byte, std::vector<std::uint8_t>& answer) {
  if (discarding_ || faults_.Silent(packets_)) return false;
  if (!core_.InPacket() && byte > 64) {
    // No packet starts with this: ignore the line until it pauses.
    discarding_ = true;
    ++refused_;
    return false;
  }
  // A packet to refuse is refused before it is carried out.
  if (core_.InPacket() && core_.Received() + 1 == core_.Expected() && faults_.Refuses(packets_ + 1))
    core_.RefuseChecksum(1);
  const TorvanBCore::Verdict verdict = core_.Feed(byte);
  if (verdict == TorvanBCore::Verdict::More) return false;
  ++packets_;
  last_packet_ = core_.LastPacket();
  if (!failed_.empty() && last_packet_ == failed_) ++repeats_;
  failed_.clear();
  if (faults_.Drops(packets_)) {
    failed_ = last_packet_;
    return true;
  }
  const bool accepted = verdict == TorvanBCore::Verdict::Accepted;
  if (!accepted) {
    ++refused_;
    failed_ = last_packet_;
  }
  if (accepted && core_.ReplyPending()) {
    const auto reply = core_.TakeReply();
    answer.insert(answer.end(), reply.begin(), reply.end());
  } else {
    answer.push_back(accepted ? byte : static_cast<std::uint8_t>(~byte));
  }
  return true;
}

}  // namespace ks::emu
