#pragma once

#include <pthread.h>

#include <string>

#include "ipc/registry_platform.hpp"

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
// objects vanish with their last user elsewhere). Liveness marks are objects
// named after the hidden window, held with flock by their process.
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

  // Object names (for tests and for removing them).
  std::string BlockObjectName() const;
  std::string MutexObjectName() const;
  std::string LockObjectName(const char* what) const;  // "init" or "users"
  std::string MarkObjectName(const std::string& mark) const;
  // Removes the shared objects of this tag and its dead liveness marks.
  void Unlink() const;

 private:
  struct MutexBlock {
    std::uint32_t magic;
    pthread_mutex_t mutex;
  };
  static constexpr std::uint32_t kMagic = 0x4B53524D;  // "KSRM"

  std::string Prefix() const;  // the per-user identity every name begins with
  bool CreateObjects(RegistryOpenResult& r);
  bool OpenObjects(RegistryOpenResult& r);
  bool MapObject(const std::string& name, bool create, std::size_t size, void*& map,
                 RegistryOpenResult& r);
  static bool CheckMark(const std::string& object);
  // Unlinks the liveness marks of this identity that no process holds.
  void SweepDeadMarks() const;
  bool Fail(RegistryOpenResult& r, const std::string& what, int code);

  PosixRegistryOptions options_;
  int users_fd_ = -1;
  int mark_fd_ = -1;
  std::string mark_name_;
  std::uint8_t* block_ = nullptr;
  MutexBlock* mutex_ = nullptr;
};

}  // namespace ks
