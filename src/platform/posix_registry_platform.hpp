#pragma once

#include <pthread.h>

#include <string>

#include "ipc/registry_platform.hpp"

namespace ks {

struct PosixRegistryOptions {
  // Inserted into every object and file name; tests use a unique one so that
  // parallel runs and a running program never meet.
  std::string tag;
  // Folder of the lock files; empty = the per-user runtime folder.
  std::string runtime_dir;
};

// The registry's shared objects on Linux: the block and a robust, recursive,
// process-shared mutex, each in a POSIX shared-memory object of mode 0600
// whose name carries the user id. They are set up under an flock on an init
// lock file. Objects left in /dev/shm by processes that are all gone are
// stale: every process holding the registry open keeps a shared flock on a
// users file, so one that gets it exclusively knows nobody else is there and
// creates the objects afresh (the way the named objects vanish with their
// last user elsewhere). Liveness marks are lock files held with flock under
// the hidden window's name.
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
  // Removes the shared objects and lock files of this tag.
  void Unlink() const;

 private:
  struct MutexBlock {
    std::uint32_t magic;
    pthread_mutex_t mutex;
  };
  static constexpr std::uint32_t kMagic = 0x4B53524D;  // "KSRM"

  bool CreateObjects(RegistryOpenResult& r);
  bool OpenObjects(RegistryOpenResult& r);
  bool MapObject(const std::string& name, bool create, std::size_t size, void*& map, RegistryOpenResult& r);
  std::string LockFile(const char* what) const;
  bool Fail(RegistryOpenResult& r, const std::string& what, int code);

  PosixRegistryOptions options_;
  std::string dir_;
  int users_fd_ = -1;
  int mark_fd_ = -1;
  std::string mark_path_;
  std::uint8_t* block_ = nullptr;
  MutexBlock* mutex_ = nullptr;
};

}  // namespace ks
