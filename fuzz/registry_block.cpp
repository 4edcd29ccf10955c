// The application registry over a shared block that another process filled
// with arbitrary bytes: every operation must stay inside the block and leave
// it within its limits.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hw/port_driver.hpp"
#include "ipc/app_registry.hpp"
#include "support/memory_registry_platform.hpp"

namespace {

class ListingDriver final : public ks::PortDriver {
 public:
  bool ActivateDriver() override { return true; }
  int ReleaseDriver() override { return 1; }
  std::uint16_t GetParallelBaseAddress(int lpt) override {
    return lpt >= 1 && lpt <= 8 ? static_cast<std::uint16_t>(0x100 * lpt + 0x78) : 0;
  }
  void AcquireLPTport(int) override {}
  int ReleaseLPTport(int) override { return 0; }
  std::uint8_t InPortb(std::uint16_t) override { return 0; }
  void OutPortb(std::uint16_t, std::uint8_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // data[0]: which entries are alive, data[1]: own identity, data[2]: number
  // of operations, then two bytes per operation; the rest is tiled over the
  // whole block.
  if (size < 4) return 0;
  const std::size_t ops = 3 + 2 * std::size_t{data[2]};
  if (size <= ops) return 0;
  ks::MemoryRegistryShared shared;
  for (std::size_t i = 0; i < shared.block.size(); ++i)
    shared.block[i] = data[ops + i % (size - ops)];
  shared.created = true;
  // Entries whose names the first byte's bits mark are alive.
  ks::RegistryBlock raw(shared.block);
  for (int e = 0; e < ks::registry::kMaxEntries; ++e) {
    const std::size_t at =
        ks::registry::kEntriesOffset + static_cast<std::size_t>(e) * ks::registry::kEntrySize + 8;
    if ((data[0] >> (e % 8)) & 1) {
      const char* p = reinterpret_cast<const char*>(&shared.block[at]);
      shared.alive.insert(std::string(p, strnlen(p, 256)));
    }
  }

  ks::FakeClock clock;
  ListingDriver driver;
  ks::PortIo io;
  ks::LptPorts ports(io, driver);
  ks::MemoryRegistryPlatform platform(shared, 42);
  ks::AppRegistry registry(platform, ports, clock);
  registry.RegisterApplication(data[1] | 1);
  for (std::size_t i = 3; i + 1 < ops; i += 2) {
    const auto address = static_cast<std::uint16_t>(0x100 * (data[i + 1] % 10) + 0x78);
    switch (data[i] % 4) {
      case 0: registry.AcquireLptPort(address); break;
      case 1: registry.ReleaseLptPortByAddress(address); break;
      case 2: registry.QueryLptPortOwner(address); break;
      default: registry.RegisterApplication(data[i + 1] | 1); break;
    }
    const int n = raw.Count();
    if (n < 0 || n > ks::registry::kMaxEntries) __builtin_trap();
  }
  registry.UnregisterApplication();
  std::int32_t count;
  std::memcpy(&count, &shared.block[4], 4);
  if (count < 0 || count > ks::registry::kMaxEntries) __builtin_trap();
  return 0;
}
