#include "platform/posix_registry_platform.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ipc/app_registry.hpp"
#include "ipc/registry_block.hpp"
#include "platform/runtime_dir.hpp"

namespace ks {
namespace {

// flock with a time limit (another process could keep the init lock for ever).
bool FlockWithin(int fd, int operation, int timeout_ms) {
  for (int waited = 0;; waited += 5) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= timeout_ms) return false;
    timespec ts{0, 5 * 1000000L};
    nanosleep(&ts, nullptr);
  }
}

int OpenLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

bool ValidMarkName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

PosixRegistryPlatform::PosixRegistryPlatform(PosixRegistryOptions options) : options_(std::move(options)) {}

PosixRegistryPlatform::~PosixRegistryPlatform() {
  DestroyAliveMark();
  Close();
}

std::string PosixRegistryPlatform::BlockObjectName() const {
  return "/ks" + std::to_string(geteuid()) + "_" + options_.tag + AppRegistry::kBlockName;
}
std::string PosixRegistryPlatform::MutexObjectName() const {
  return "/ks" + std::to_string(geteuid()) + "_" + options_.tag + AppRegistry::kMutexName;
}
std::string PosixRegistryPlatform::LockFile(const char* what) const {
  return dir_ + "/" + options_.tag + "registry." + what;
}

bool PosixRegistryPlatform::Fail(RegistryOpenResult& r, const std::string& what, int code) {
  r.ok = false;
  r.code = code;
  r.error = what + (code != 0 ? std::string(": ") + std::strerror(code) : std::string());
  return false;
}

bool PosixRegistryPlatform::MapObject(const std::string& name, bool create, std::size_t size, void*& map,
                                      RegistryOpenResult& r) {
  const int fd = shm_open(name.c_str(), create ? (O_RDWR | O_CREAT | O_EXCL) : O_RDWR, 0600);
  if (fd < 0) return Fail(r, "cannot " + std::string(create ? "create " : "open ") + name, errno);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && create) ok = fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 && fstat(fd, &st) == 0;
  if (!ok) {
    const int e = errno;
    close(fd);
    return Fail(r, "cannot set up " + name, e);
  }
  if (st.st_uid != geteuid() || (st.st_mode & 0777) != 0600) {
    close(fd);
    return Fail(r, name + " belongs to another user or has wrong permissions; running without the registry", EACCES);
  }
  if (static_cast<std::size_t>(st.st_size) != size) {
    close(fd);
    return Fail(r, name + " has the wrong size; running without the registry", EINVAL);
  }
  map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int e = errno;
  close(fd);
  if (map == MAP_FAILED) {
    map = nullptr;
    return Fail(r, "cannot map " + name, e);
  }
  return true;
}

bool PosixRegistryPlatform::CreateObjects(RegistryOpenResult& r) {
  // Leftovers of processes that are all gone.
  shm_unlink(BlockObjectName().c_str());
  shm_unlink(MutexObjectName().c_str());
  void* block = nullptr;
  void* mutex = nullptr;
  if (!MapObject(MutexObjectName(), true, sizeof(MutexBlock), mutex, r)) return false;
  mutex_ = static_cast<MutexBlock*>(mutex);
  if (!MapObject(BlockObjectName(), true, registry::kBlockSize, block, r)) return false;
  block_ = static_cast<std::uint8_t*>(block);

  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int e = pthread_mutex_init(&mutex_->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (e != 0) return Fail(r, "cannot initialise the registry mutex", e);
  mutex_->magic = kMagic;
  r.created = true;
  return true;
}

bool PosixRegistryPlatform::OpenObjects(RegistryOpenResult& r) {
  void* block = nullptr;
  void* mutex = nullptr;
  if (!MapObject(MutexObjectName(), false, sizeof(MutexBlock), mutex, r)) {
    if (r.code == ENOENT) return CreateObjects(r);
    return false;
  }
  mutex_ = static_cast<MutexBlock*>(mutex);
  if (mutex_->magic != kMagic) return Fail(r, MutexObjectName() + " is not a registry mutex", EINVAL);
  if (!MapObject(BlockObjectName(), false, registry::kBlockSize, block, r)) return false;
  block_ = static_cast<std::uint8_t*>(block);
  return true;
}

RegistryOpenResult PosixRegistryPlatform::Open() {
  RegistryOpenResult r;
  Close();
  std::string error;
  dir_ = options_.runtime_dir.empty() ? RuntimeDirectory(error) : options_.runtime_dir;
  if (dir_.empty() || (!options_.runtime_dir.empty() && !EnsurePrivateDirectory(dir_, error))) {
    Fail(r, error, EACCES);
    return r;
  }
  const int init_fd = OpenLockFile(LockFile("init"));
  if (init_fd < 0) {
    Fail(r, "cannot open " + LockFile("init"), errno);
    return r;
  }
  if (!FlockWithin(init_fd, LOCK_EX, static_cast<int>(AppRegistry::kLockTimeoutMs))) {
    close(init_fd);
    Fail(r, "the registry's init lock stays taken", ETIMEDOUT);
    return r;
  }
  users_fd_ = OpenLockFile(LockFile("users"));
  bool ok = users_fd_ >= 0;
  if (!ok) Fail(r, "cannot open " + LockFile("users"), errno);
  if (ok) {
    const bool alone = flock(users_fd_, LOCK_EX | LOCK_NB) == 0;
    ok = alone ? CreateObjects(r) : OpenObjects(r);
    if (ok) ok = flock(users_fd_, LOCK_SH) == 0 || Fail(r, "cannot lock " + LockFile("users"), errno);
  }
  close(init_fd);  // releases the init lock
  if (ok) r.ok = true;
  else Close();
  return r;
}

std::span<std::uint8_t> PosixRegistryPlatform::Block() {
  if (block_ == nullptr) return {};
  return {block_, registry::kBlockSize};
}

LockResult PosixRegistryPlatform::Lock(std::uint32_t timeout_ms) {
  if (mutex_ == nullptr) return LockResult::kFailed;
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(timeout_ms / 1000);
  until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
  int e;
  do e = pthread_mutex_clocklock(&mutex_->mutex, CLOCK_MONOTONIC, &until);
  while (e == EINTR);
  if (e == EOWNERDEAD) {
    // The holder died inside the lock; the block may be half written, which
    // every user copes with by cleaning it up.
    pthread_mutex_consistent(&mutex_->mutex);
    return LockResult::kLocked;
  }
  if (e == 0) return LockResult::kLocked;
  return e == ETIMEDOUT ? LockResult::kTimeout : LockResult::kFailed;
}

void PosixRegistryPlatform::Unlock() {
  if (mutex_ != nullptr) pthread_mutex_unlock(&mutex_->mutex);
}

void PosixRegistryPlatform::Close() {
  if (block_ != nullptr) munmap(block_, registry::kBlockSize);
  if (mutex_ != nullptr) munmap(mutex_, sizeof(MutexBlock));
  block_ = nullptr;
  mutex_ = nullptr;
  if (users_fd_ >= 0) close(users_fd_);
  users_fd_ = -1;
}

int PosixRegistryPlatform::CreateAliveMark(const std::string& name) {
  DestroyAliveMark();
  if (!ValidMarkName(name) || dir_.empty()) return EINVAL;
  const std::string path = dir_ + "/" + name + ".alive";
  const int fd = OpenLockFile(path);
  if (fd < 0) return errno;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    close(fd);
    return e;
  }
  mark_fd_ = fd;
  mark_path_ = path;
  return 0;
}

void PosixRegistryPlatform::DestroyAliveMark() {
  if (mark_fd_ < 0) return;
  unlink(mark_path_.c_str());
  close(mark_fd_);
  mark_fd_ = -1;
  mark_path_.clear();
}

bool PosixRegistryPlatform::IsAlive(const std::string& name) {
  if (!ValidMarkName(name) || dir_.empty()) return false;
  const std::string path = dir_ + "/" + name + ".alive";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno != ENOENT && errno != ELOOP;
  struct stat st {};
  bool alive;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    alive = false;
  } else if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    alive = false;  // nobody holds it: its process is gone
    unlink(path.c_str());
  } else {
    alive = errno == EWOULDBLOCK;
  }
  close(fd);
  return alive;
}

std::int32_t PosixRegistryPlatform::MarkHandle() { return static_cast<std::int32_t>(getpid()); }

void PosixRegistryPlatform::Unlink() const {
  shm_unlink(BlockObjectName().c_str());
  shm_unlink(MutexObjectName().c_str());
  if (!dir_.empty()) {
    unlink(LockFile("init").c_str());
    unlink(LockFile("users").c_str());
  }
}

}  // namespace ks
