#pragma once

#include <string>
#include <vector>

#include "hw/port_driver.hpp"

namespace ks::test {

// A port driver that lists LPT1 at 0x378 and LPT2 at 0x278 and records the
// registry's calls to it.
class FakeLptDriver final : public PortDriver {
 public:
  bool ActivateDriver() override { return active; }
  int ReleaseDriver() override {
    ++driver_releases;
    return 1;
  }
  std::uint16_t GetParallelBaseAddress(int lpt) override {
    return lpt == 1 ? 0x378 : lpt == 2 ? 0x278 : 0;
  }
  void AcquireLPTport(int lpt) override { calls.push_back("acquire " + std::to_string(lpt)); }
  int ReleaseLPTport(int lpt) override {
    calls.push_back("release " + std::to_string(lpt));
    return 0;
  }
  std::uint8_t InPortb(std::uint16_t) override { return 0xFF; }
  void OutPortb(std::uint16_t, std::uint8_t) override {}

  bool active = true;
  int driver_releases = 0;
  std::vector<std::string> calls;
};

}  // namespace ks::test
