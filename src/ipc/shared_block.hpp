#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ipc/registry_platform.hpp"
#include "ipc/shared_object_repair.hpp"

namespace ks {

// One named shared block and the named mutex that guards it, as the system
// provides them. The block is exactly the size it was opened with.
//
// Other processes may damage both (cut them short, write over the mutex):
// Lock mends what it finds broken before it hands the block out, and says
// so through TakeRepairs. A block used without the lock is checked with
// Verify before each use.
class SharedBlock {
 public:
  virtual ~SharedBlock() = default;
  virtual std::span<std::uint8_t> Data() = 0;
  // Waits up to `timeout_ms`; a lock whose holder died is taken over.
  virtual LockResult Lock(std::uint32_t timeout_ms) = 0;
  virtual void Unlock() = 0;
  // True when this open created the block (no process had it).
  virtual bool Created() const = 0;
  // Mends the block when it was cut short; false when it cannot be used.
  virtual bool Verify() { return true; }
  // What was found broken and mended since the last call (at the open too).
  virtual SharedObjectRepairs TakeRepairs() { return {}; }
};

struct SharedBlockError {
  bool mutex = false;  // the mutex could not be set up (else the block)
  int code = 0;        // the system error number
  std::string detail;  // what went wrong, for the log
};

// Makes named blocks. `name` is the block's plain name ("SIM_ZELKOR"); the
// factory decides how it is spelled for the system.
class SharedBlockFactory {
 public:
  virtual ~SharedBlockFactory() = default;
  // nullptr with `error` filled when the block or its mutex cannot be used.
  virtual std::unique_ptr<SharedBlock> Open(const std::string& name, std::size_t size,
                                            SharedBlockError& error) = 0;
  // Removes the block `name` and its mutex from the system; processes that
  // have it open keep theirs, the next Open makes a new one.
  virtual void Remove(const std::string& name) = 0;
  // Whether a client of the block `name` is in the middle of an exchange
  // (it holds the block's client lock): what it left in the block is not
  // stale.
  virtual bool ClientActive(const std::string& name) = 0;
};

}  // namespace ks
