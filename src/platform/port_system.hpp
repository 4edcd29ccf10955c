#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/clock.hpp"
#include "hw/lpt_ports.hpp"
#include "hw/port_io.hpp"
#include "ipc/app_registry.hpp"
#include "platform/posix_registry_platform.hpp"
#include "platform/ppdev_port_driver.hpp"

namespace ks {

enum class PortDriverKind { kVirtual, kPpdev, kRaw, kInert };
const char* PortDriverKindName(PortDriverKind kind);

struct PortDriverChoice {
  PortDriverKind kind = PortDriverKind::kInert;
  std::unique_ptr<PortDriver> driver;
  std::string message;  // why KESTROSIM_VIRTUAL_HW was not used, when it was set
};

struct PortDriverOptions {
  PpdevOptions ppdev;
  bool allow_raw = true;
};

// Picks a driver for real ports: ppdev when a ppdev device exists, else
// direct port instructions when the kernel allows them, else the inert
// driver. (Where the program runs on virtual units, the caller builds that
// driver and hands it to PortSystem instead.)
PortDriverChoice ChooseSystemPortDriver(const PortDriverOptions& options = {});

// Everything behind parallel-port access, wired together: the driver, the
// PortIn/PortOut slots, the LPT port layer and the shared registry.
//
// Start-up:  Start(identity) registers in the registry and activates the
//            driver; false means "driver not active": the slots are then
//            inert and the registry entry is gone again.
// Then:      Ports().EnumerateLptPorts() once.
// Shutdown:  Stop() unregisters (releasing held ports and the driver).
class PortSystem {
 public:
  PortSystem(Clock& clock, PortDriverChoice choice, PosixRegistryOptions registry_options = {});
  ~PortSystem();

  bool Start(std::int32_t identity);
  void Stop();

  PortDriverKind Kind() const { return kind_; }
  bool DriverActive() const { return active_; }
  PortIo& Io() { return io_; }
  LptPorts& Ports() { return ports_; }
  AppRegistry& Registry() { return registry_; }
  // Why the shared registry is not used (empty when it is): for the log.
  const std::string& RegistryNote() const { return registry_.SetupError(); }
  // Other programs use registry objects this one cannot work with: the
  // program must not start (RegistryNote says why).
  bool RegistryRefused() const { return registry_.Refused(); }

 private:
  PortDriverKind kind_;
  std::unique_ptr<PortDriver> driver_;
  PortIo io_;
  LptPorts ports_;
  PosixRegistryPlatform platform_;
  AppRegistry registry_;
  bool active_ = false;
};

}  // namespace ks
