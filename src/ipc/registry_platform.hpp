#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ipc/shared_object_repair.hpp"

namespace ks {

struct RegistryOpenResult {
  bool ok = false;
  bool created = false;  // the lock was new: the block's header is to be set up
  std::string error;     // why the shared objects cannot be used
  int code = 0;          // the system error number, when there is one
  // Other processes use objects this program cannot work with (one has the
  // wrong size): running beside them without the registry would use the
  // ports they may hold, so the program does not start.
  bool refuse = false;
};

enum class LockResult { kLocked, kTimeout, kFailed };

// What the registry needs from the system: the shared block with its
// process-shared lock, and a liveness mark that disappears with its process
// (the hidden window).
class RegistryPlatform {
 public:
  virtual ~RegistryPlatform() = default;
  virtual RegistryOpenResult Open() = 0;
  // The block while open (registry::kBlockSize bytes).
  virtual std::span<std::uint8_t> Block() = 0;
  // Waits up to `timeout_ms`; a lock whose holder died is taken over.
  virtual LockResult Lock(std::uint32_t timeout_ms) = 0;
  virtual void Unlock() = 0;
  virtual void Close() = 0;
  // Sets up this process's liveness mark under `name`; 0 or a system error number.
  virtual int CreateAliveMark(const std::string& name) = 0;
  virtual void DestroyAliveMark() = 0;
  // Whether the process that set up the mark `name` still runs. A name that
  // cannot be a mark of ours counts as dead.
  virtual bool IsAlive(const std::string& name) = 0;
  // A number that identifies this process's mark (the hidden window's handle).
  virtual std::int32_t MarkHandle() = 0;
  // What was found broken and mended since the last call.
  virtual SharedObjectRepairs TakeRepairs() { return {}; }
};

}  // namespace ks
