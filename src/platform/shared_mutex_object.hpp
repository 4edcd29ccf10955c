#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "ipc/registry_platform.hpp"
#include "ipc/shared_object_repair.hpp"
#include "platform/checked_mapping.hpp"

namespace ks {

// A robust, recursive, process-shared mutex in a shared-memory object of its
// own, behind a magic number written when it is set up.
//
// Every process of the user may cut the object short or write over it.
// Before each lock its size and magic are checked, and a mutex found broken
// (or one the system refuses to lock) is set up afresh under the flock of
// the init object, under which every process sets these objects up, so that
// two processes that find it broken together mend it once. The repair is
// recorded for the log. A mutex that merely stays held times out as before.
class SharedMutexObject {
 public:
  struct Layout {
    std::uint32_t magic;
    pthread_mutex_t mutex;
  };
  static constexpr std::size_t kSize = sizeof(Layout);

  explicit SharedMutexObject(std::uint32_t magic) : magic_(magic) {}

  // Takes over `fd`, the object named `name` whose init lock object is
  // `init`, and maps it. `set_up` sets the mutex up (a new object, or one
  // the caller found broken; the caller holds the init lock). 0 or the
  // system error number.
  int Attach(int fd, const std::string& name, const std::string& init, bool set_up);
  void Release() { map_.Release(); }
  bool Attached() const { return map_.Data() != nullptr; }
  int Fd() const { return map_.Fd(); }
  const std::string& Name() const { return name_; }

  // Size, mapping and magic are as set up.
  bool Sound() const;
  // Gives the object its size back and sets the mutex up afresh; the caller
  // holds the init lock.
  bool SetUp();

  LockResult Lock(std::uint32_t timeout_ms, SharedObjectRepairs& repairs);
  void Unlock();

 private:
  Layout* At() const { return reinterpret_cast<Layout*>(map_.Data()); }
  // Under the init lock: sets the mutex up afresh unless another process
  // did so meanwhile. `refused`: the system refused to lock it although
  // its magic was intact.
  bool Mend(bool refused, SharedObjectRepairs& repairs);

  std::uint32_t magic_;
  std::string name_;
  std::string init_;
  CheckedMapping map_;
};

}  // namespace ks
