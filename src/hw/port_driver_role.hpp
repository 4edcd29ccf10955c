#pragma once

#include <string>

namespace ks {

// The shared registry entry and the port driver, at start and end.
class PortDriverRole {
 public:
  virtual ~PortDriverRole() = default;
  // Registers in the shared registry and activates the port driver; the
  // result is the driver-active flag.
  virtual bool RegisterApplication() = 0;
  // After RegisterApplication: why the program must not start (the shared
  // registry is in use by others and cannot be joined, so the ports cannot
  // be shared with them), translated; empty when it may.
  virtual std::string StartRefusal() { return {}; }
  virtual void UnregisterApplication() = 0;
  // Binds the port routines that read 0 and write nothing.
  virtual void UseInertPortRoutines() = 0;
  virtual void InitPortRoutines() = 0;
  // Port access needs the driver (always so on Linux).
  virtual bool IsNtFamily() = 0;
};

}  // namespace ks
