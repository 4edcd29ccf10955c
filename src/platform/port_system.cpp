#include "platform/port_system.hpp"

#include <cstdio>

#include "emu/virtual_hw_config.hpp"
#include "platform/raw_port_driver.hpp"

namespace ks {

const char* PortDriverKindName(PortDriverKind kind) {
  switch (kind) {
    case PortDriverKind::kVirtual: return "virtual";
    case PortDriverKind::kPpdev: return "ppdev";
    case PortDriverKind::kRaw: return "raw";
    default: return "inert";
  }
}

PortDriverChoice ChoosePortDriver(const char* virtual_hw, Clock& clock, const PortDriverOptions& options) {
  PortDriverChoice choice;
  if (virtual_hw != nullptr && virtual_hw[0] != '\0') {
    emu::VirtualHwConfig config;
    std::string error;
    if (!emu::ParseVirtualHw(virtual_hw, config, error)) {
      choice.message = "KESTROSIM_VIRTUAL_HW: " + error + "; running without virtual units";
      std::fprintf(stderr, "kestrosim: %s\n", choice.message.c_str());
    } else if (!config.ports.empty()) {
      choice.kind = PortDriverKind::kVirtual;
      choice.bus = std::make_unique<emu::VirtualLptBus>(clock);
      emu::BuildVirtualBus(config, *choice.bus);
      choice.driver = std::make_unique<emu::VirtualPortDriver>(*choice.bus);
      return choice;
    }
  }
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

PortSystem::PortSystem(Clock& clock, PortDriverChoice choice, PosixRegistryOptions registry_options)
    : kind_(choice.kind),
      bus_(std::move(choice.bus)),
      driver_(choice.driver ? std::move(choice.driver) : std::make_unique<InertPortDriver>()),
      ports_(io_, *driver_),
      platform_(std::move(registry_options)),
      registry_(platform_, ports_, clock) {
  driver_->BindSlots(io_);
  ports_.SetArbiter(&registry_);
}

PortSystem::~PortSystem() { Stop(); }

bool PortSystem::Start(std::int32_t identity) {
  active_ = registry_.RegisterApplication(identity);
  if (!registry_.SetupError().empty())
    std::fprintf(stderr, "kestrosim: application registry not used: %s\n", registry_.SetupError().c_str());
  if (!active_) {
    // No driver: run without port access.
    io_.BindInert();
    registry_.UnregisterApplication();
  }
  return active_;
}

void PortSystem::Stop() {
  if (registry_.Registered()) registry_.UnregisterApplication();
}

}  // namespace ks
