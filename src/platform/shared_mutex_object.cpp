#include "platform/shared_mutex_object.hpp"

#include <unistd.h>

#include "platform/shared_objects.hpp"

namespace ks {
namespace {

constexpr int kMutexInitLockMs = 3000;

}  // namespace

int SharedMutexObject::Attach(int fd, const std::string& name, const std::string& init,
                              bool set_up) {
  name_ = name;
  init_ = init;
  if (const int e = map_.Map(fd, kSize); e != 0) return e;
  if (set_up && !SetUp()) {
    map_.Release();
    return EINVAL;
  }
  return 0;
}

bool SharedMutexObject::Sound() const {
  return map_.Sound() && At()->magic == magic_;
}

bool SharedMutexObject::SetUp() {
  if (!map_.Restore()) return false;
  At()->magic = 0;
  if (InitSharedMutex(At()->mutex) != 0) return false;
  At()->magic = magic_;
  return true;
}

bool SharedMutexObject::Mend(bool refused, SharedObjectRepairs& repairs) {
  bool timed_out = false;
  std::string error;
  const int init_fd = HoldObjectLock(init_, kMutexInitLockMs, timed_out, error);
  if (init_fd < 0) return false;
  bool ok = true;
  bool broken = !Sound();
  if (!broken && refused) {
    // Still refused now that nobody can be setting it up?
    const LockResult probe = LockSharedMutex(At()->mutex, 0);
    if (probe == LockResult::kLocked) pthread_mutex_unlock(&At()->mutex);
    broken = probe == LockResult::kFailed;
  }
  if (broken) {
    const std::int64_t found = map_.ObjectSize();
    ok = SetUp();
    if (ok && found != static_cast<std::int64_t>(kSize))
      repairs.push_back({SharedObjectRepair::Kind::kResized, name_, found, kSize});
    else if (ok)
      repairs.push_back({SharedObjectRepair::Kind::kMutexReset, name_, 0, 0});
  }
  close(init_fd);
  return ok;
}

LockResult SharedMutexObject::Lock(std::uint32_t timeout_ms, SharedObjectRepairs& repairs) {
  if (!Attached()) return LockResult::kFailed;
  bool refused = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Garbage is never handed to the system's mutex code.
    if ((refused || !Sound()) && !Mend(refused, repairs)) return LockResult::kFailed;
    const LockResult r = LockSharedMutex(At()->mutex, timeout_ms);
    if (Sound()) {
      if (r != LockResult::kFailed) return r;  // locked, or held by a live process
      refused = true;
    } else {
      // It went bad while we waited or took it: a lock taken there is no
      // lock; the mutex is set up afresh and taken again.
      refused = false;
    }
  }
  return LockResult::kFailed;
}

void SharedMutexObject::Unlock() {
  // One that went bad meanwhile is set up afresh by the next lock.
  if (Sound()) pthread_mutex_unlock(&At()->mutex);
}

}  // namespace ks
