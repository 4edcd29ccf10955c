/*
 * Keeps the held parallel-port addresses in a vector. Acquiring adds an address once and releasing
 * removes it. The owner query answers only 1 or 0, never -1, and the other two calls always return
 * 0.
 */
#include "hw/lpt_arbiter.hpp"

#include <algorithm>

namespace ks {

int LocalLptArbiter::AcquireLptPort(std::uint16_t address) {
  if (std::find(held_.begin(), held_.end(), address) == held_.end()) held_.push_back(address);
  return 0;
}

int LocalLptArbiter::ReleaseLptPortByAddress(std::uint16_t address) {
  held_.erase(std::remove(held_.begin(), held_.end(), address), held_.end());
  return 0;
}

int LocalLptArbiter::QueryLptPortOwner(std::uint16_t address) {
  return std::find(held_.begin(), held_.end(), address) != held_.end() ? 1 : 0;
}

}  // namespace ks
