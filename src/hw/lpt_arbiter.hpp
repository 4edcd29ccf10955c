#pragma once

#include <cstdint>
#include <vector>

namespace ks {

// Exclusive use of parallel ports among running applications. The shared
// application registry implements it; results follow the registry: 0 success,
// -1 failure; the owner query gives 1 (this application), -1 (another), 0
// (nobody).
class LptArbiter {
 public:
  virtual ~LptArbiter() = default;
  virtual int AcquireLptPort(std::uint16_t address) = 0;
  virtual int ReleaseLptPortByAddress(std::uint16_t address) = 0;
  virtual int QueryLptPortOwner(std::uint16_t address) = 0;
};

// Arbitration within this process only: every port is granted and remembered.
// Stands in when the shared registry cannot be used.
class LocalLptArbiter final : public LptArbiter {
 public:
  int AcquireLptPort(std::uint16_t address) override;
  int ReleaseLptPortByAddress(std::uint16_t address) override;
  int QueryLptPortOwner(std::uint16_t address) override;
  const std::vector<std::uint16_t>& Held() const { return held_; }

 private:
  std::vector<std::uint16_t> held_;
};

}  // namespace ks
