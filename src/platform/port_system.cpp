/*
 * Builds one object holding the chosen parallel-port driver, the port I/O slots, the LPT port
 * layer and the application registry. ChooseSystemPortDriver picks the driver before construction.
 * Start registers the application and leaves the slots inert when that fails. Stop, also run by
 * the destructor, unregisters.
 */
#include "platform/port_system.hpp"

#include <cstdio>

#include "platform/raw_port_driver.hpp"

namespace ks {

const char* PortDriverKindName(PortDriverKind kind) {
  switch (kind) {
    case PortDriverKind::kVirtual: return "virtual";
    case PortDriverKind::kPpdev: return "ppdev";
    case PortDriverKind::kRaw: return "raw";
    // Any other value, kInert included, is reported as inert.
    default: return "inert";
  }
}

PortDriverChoice ChooseSystemPortDriver(const PortDriverOptions& options) {
  PortDriverChoice choice;
  if (PpdevPortDriver::Available(options.ppdev)) {
    choice.kind = PortDriverKind::kPpdev;
    choice.driver = std::make_unique<PpdevPortDriver>(options.ppdev);
  } else if (options.allow_raw && RawPortDriver::Permitted()) {
    choice.kind = PortDriverKind::kRaw;
    choice.driver = std::make_unique<RawPortDriver>(options.ppdev.proc_dir);
  } else {
    choice.kind = PortDriverKind::kInert;
    choice.driver = std::make_unique<InertPortDriver>();
  }
  return choice;
}

// Member declaration order builds driver_ and io_ before ports_, and platform_ and ports_ before
// registry_. A choice without a driver still gets an inert one, so driver_ is never null.
PortSystem::PortSystem(Clock& clock, PortDriverChoice choice, PosixRegistryOptions registry_options)
    : kind_(choice.kind),
      driver_(choice.driver ? std::move(choice.driver) : std::make_unique<InertPortDriver>()),
      ports_(io_, *driver_),
      platform_(std::move(registry_options)),
      registry_(platform_, ports_, clock) {
  driver_->BindSlots(io_);
  ports_.SetArbiter(&registry_);
}

PortSystem::~PortSystem() {
  Stop();
}

bool PortSystem::Start(std::int32_t identity) {
  active_ = registry_.RegisterApplication(identity);
  // Both notes are only logged; whether the system runs is decided by RegisterApplication's result
  // alone.
  if (registry_.Refused())
    std::fprintf(stderr, "kestrosim: application registry refused, not starting: %s\n",
                 registry_.SetupError().c_str());
  else if (!registry_.SetupError().empty())
    std::fprintf(stderr, "kestrosim: application registry not used: %s\n",
                 registry_.SetupError().c_str());
  if (!active_) {
    // No driver: run without port access.
    io_.BindInert();
    // A failed start leaves no registry entry behind.
    registry_.UnregisterApplication();
  }
  return active_;
}

void PortSystem::Stop() {
  // The guard makes Stop after a failed Start, or a second Stop from the destructor, do nothing.
  if (registry_.Registered()) registry_.UnregisterApplication();
}

}  // namespace ks
