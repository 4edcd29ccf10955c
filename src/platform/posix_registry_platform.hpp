#pragma once

#include <string>

#include "ipc/registry_platform.hpp"
#include "platform/checked_mapping.hpp"
#include "platform/shared_mutex_object.hpp"
#include "platform/shared_objects.hpp"

namespace ks {

struct PosixRegistryOptions {
  // Inserted into every object name; tests use a unique one so that parallel
  // runs and a running program never meet.
  std::string tag;
};

// The registry's shared objects on Linux, all of them POSIX shared-memory
// objects of mode 0600 whose names begin with one per-user identity, "ks",
// the user id and the tag, so that every process of the user meets every
// other whatever its environment (a runtime folder would part processes
// started with different XDG_RUNTIME_DIR): the block; a robust, recursive,
// process-shared mutex; an init lock object under whose flock the objects
// are set up; and a users lock object. Objects left behind by processes that
// are all gone are stale: every process holding the registry open keeps a
// shared flock on the users object, so one that gets it exclusively knows
// nobody else is there and creates the objects afresh (the way the named
// objects vanish with their last user elsewhere), and the last one to close
// the registry removes them. Liveness marks are objects named after the
// hidden window, held with flock by their process.
//
// Other processes of the user may damage the objects. At open, a block or
// mutex of the wrong size that others use is refused (RegistryOpenResult::
// refuse): the program cannot share the ports with whoever made it. Once
// open, the size of both and the mutex's magic are checked at every lock;
// a block cut short gets its size back and a broken mutex is set up afresh
// (TakeRepairs tells).
class PosixRegistryPlatform final : public RegistryPlatform {
 public:
  explicit PosixRegistryPlatform(PosixRegistryOptions options = {});
  ~PosixRegistryPlatform() override;
  PosixRegistryPlatform(const PosixRegistryPlatform&) = delete;
  PosixRegistryPlatform& operator=(const PosixRegistryPlatform&) = delete;

  RegistryOpenResult Open() override;
  std::span<std::uint8_t> Block() override;
  LockResult Lock(std::uint32_t timeout_ms) override;
  void Unlock() override;
  void Close() override;
  int CreateAliveMark(const std::string& name) override;
  void DestroyAliveMark() override;
  bool IsAlive(const std::string& name) override;
  std::int32_t MarkHandle() override;
  SharedObjectRepairs TakeRepairs() override {
    SharedObjectRepairs r;
    r.swap(repairs_);
    return r;
  }

  // Object names (for tests and for removing them).
  std::string BlockObjectName() const;
  std::string MutexObjectName() const;
  std::string LockObjectName(const char* what) const;  // "init" or "users"
  std::string MarkObjectName(const std::string& mark) const;
  // Removes the shared objects of this tag and its dead liveness marks.
  void Unlink() const;

 private:
  static constexpr std::uint32_t kMagic = 0x4B53524D;  // "KSRM"

  std::string Prefix() const;  // the per-user identity every name begins with
  bool CreateObjects(RegistryOpenResult& r);
  bool OpenObjects(RegistryOpenResult& r);
  // Checks an object opened for the registry; false (with `r` filled) when
  // it cannot be used.
  bool Usable(const std::string& name, const OwnObject& o, std::size_t size, RegistryOpenResult& r);
  static bool CheckMark(const std::string& object);
  // Unlinks the liveness marks of this identity that no process holds.
  void SweepDeadMarks() const;
  bool Fail(RegistryOpenResult& r, const std::string& what, int code);
  // Lets go of the objects; RemoveWhenLast first removes them when no
  // other process has them open.
  void Detach();
  void RemoveWhenLast();

  PosixRegistryOptions options_;
  int users_fd_ = -1;
  int mark_fd_ = -1;
  std::string mark_name_;
  CheckedMapping block_;
  SharedMutexObject mutex_{kMagic};
  SharedObjectRepairs repairs_;
};

}  // namespace ks
