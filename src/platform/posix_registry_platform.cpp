#include "platform/posix_registry_platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "ipc/app_registry.hpp"
#include "ipc/registry_block.hpp"
#include "platform/shared_objects.hpp"

namespace ks {
namespace {

// Where glibc keeps POSIX shared-memory objects; only read to sweep dead
// liveness marks.
constexpr const char* kShmFolder = "/dev/shm";
constexpr std::string_view kMarkSuffix = ".alive";

// Opens (creating it when missing) a shared-memory object used only for its
// flock. shm_open does not follow links.
int OpenLockObject(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool SameFile(int fd, const std::string& name) {
  const int again = shm_open(name.c_str(), O_RDONLY, 0);
  if (again < 0) return false;
  struct stat a {};
  struct stat b {};
  const bool same =
      fstat(fd, &a) == 0 && fstat(again, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
  close(again);
  return same;
}

bool ValidMarkName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

}  // namespace

PosixRegistryPlatform::PosixRegistryPlatform(PosixRegistryOptions options)
    : options_(std::move(options)) {}

PosixRegistryPlatform::~PosixRegistryPlatform() {
  DestroyAliveMark();
  Close();
}

std::string PosixRegistryPlatform::Prefix() const {
  return "/ks" + std::to_string(geteuid()) + "_" + options_.tag;
}
std::string PosixRegistryPlatform::BlockObjectName() const {
  return Prefix() + AppRegistry::kBlockName;
}
std::string PosixRegistryPlatform::MutexObjectName() const {
  return Prefix() + AppRegistry::kMutexName;
}
std::string PosixRegistryPlatform::LockObjectName(const char* what) const {
  return Prefix() + "registry." + what;
}
std::string PosixRegistryPlatform::MarkObjectName(const std::string& mark) const {
  return Prefix() + mark + std::string(kMarkSuffix);
}

bool PosixRegistryPlatform::Fail(RegistryOpenResult& r, const std::string& what, int code) {
  r.ok = false;
  r.code = code;
  r.error = what + (code != 0 ? std::string(": ") + std::strerror(code) : std::string());
  return false;
}

bool PosixRegistryPlatform::MapObject(const std::string& name, bool create, std::size_t size,
                                      void*& map, RegistryOpenResult& r) {
  const int fd = shm_open(name.c_str(), create ? (O_RDWR | O_CREAT | O_EXCL) : O_RDWR, 0600);
  if (fd < 0) return Fail(r, "cannot " + std::string(create ? "create " : "open ") + name, errno);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && create)
    ok = fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fstat(fd, &st) == 0;
  if (!ok) {
    const int e = errno;
    close(fd);
    return Fail(r, "cannot set up " + name, e);
  }
  if (st.st_uid != geteuid() || (st.st_mode & 0777) != 0600) {
    close(fd);
    return Fail(
        r, name + " belongs to another user or has wrong permissions; running without the registry",
        EACCES);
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

  const int e = InitSharedMutex(mutex_->mutex);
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
  if (mutex_->magic != kMagic)
    return Fail(r, MutexObjectName() + " is not a registry mutex", EINVAL);
  if (!MapObject(BlockObjectName(), false, registry::kBlockSize, block, r)) return false;
  block_ = static_cast<std::uint8_t*>(block);
  return true;
}

RegistryOpenResult PosixRegistryPlatform::Open() {
  RegistryOpenResult r;
  Close();
  const std::string init = LockObjectName("init");
  const int init_fd = OpenLockObject(init);
  if (init_fd < 0) {
    Fail(r, "cannot open " + init, errno);
    return r;
  }
  if (!FlockWithin(init_fd, LOCK_EX, static_cast<int>(AppRegistry::kLockTimeoutMs))) {
    close(init_fd);
    Fail(r, "the registry's init lock stays taken", ETIMEDOUT);
    return r;
  }
  const std::string users = LockObjectName("users");
  users_fd_ = OpenLockObject(users);
  bool ok = users_fd_ >= 0;
  if (!ok) Fail(r, "cannot open " + users, errno);
  if (ok) {
    const bool alone = flock(users_fd_, LOCK_EX | LOCK_NB) == 0;
    if (alone) SweepDeadMarks();
    ok = alone ? CreateObjects(r) : OpenObjects(r);
    if (ok) ok = flock(users_fd_, LOCK_SH) == 0 || Fail(r, "cannot lock " + users, errno);
  }
  close(init_fd);  // releases the init lock
  if (ok)
    r.ok = true;
  else
    Close();
  return r;
}

std::span<std::uint8_t> PosixRegistryPlatform::Block() {
  if (block_ == nullptr) return {};
  return {block_, registry::kBlockSize};
}

LockResult PosixRegistryPlatform::Lock(std::uint32_t timeout_ms) {
  if (mutex_ == nullptr) return LockResult::kFailed;
  // A holder that died inside may leave the block half written, which every
  // user copes with by cleaning it up.
  return LockSharedMutex(mutex_->mutex, timeout_ms);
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
  if (!ValidMarkName(name)) return EINVAL;
  const std::string object = MarkObjectName(name);
  // A checker that found the object unlocked may unlink it between our open
  // and our flock; then the lock is on a nameless object, and we start over.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = OpenLockObject(object);
    if (fd < 0) return errno;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      close(fd);
      return e;
    }
    if (SameFile(fd, object)) {
      mark_fd_ = fd;
      mark_name_ = object;
      return 0;
    }
    close(fd);
  }
  return EAGAIN;
}

void PosixRegistryPlatform::DestroyAliveMark() {
  if (mark_fd_ < 0) return;
  shm_unlink(mark_name_.c_str());
  close(mark_fd_);
  mark_fd_ = -1;
  mark_name_.clear();
}

bool PosixRegistryPlatform::IsAlive(const std::string& name) {
  if (!ValidMarkName(name)) return false;
  return CheckMark(MarkObjectName(name));
}

bool PosixRegistryPlatform::CheckMark(const std::string& object) {
  const int fd = shm_open(object.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) return errno != ENOENT && errno != ELOOP && errno != EACCES;
  struct stat st {};
  bool alive;
  if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
    alive = false;  // not a mark one of our processes could have made
  } else if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    alive = false;  // nobody holds it: its process is gone
    shm_unlink(object.c_str());
  } else {
    alive = errno == EWOULDBLOCK;
  }
  close(fd);
  return alive;
}

void PosixRegistryPlatform::SweepDeadMarks() const {
  DIR* dir = opendir(kShmFolder);
  if (dir == nullptr) return;
  const std::string prefix = Prefix().substr(1);
  while (const dirent* e = readdir(dir)) {
    const std::string_view n(e->d_name);
    if (n.size() <= prefix.size() + kMarkSuffix.size() || !n.starts_with(prefix) ||
        !n.ends_with(kMarkSuffix))
      continue;
    const std::string object = "/" + std::string(n);
    const int fd = shm_open(object.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && OwnPrivateObject(st) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      shm_unlink(object.c_str());
    close(fd);
  }
  closedir(dir);
}

std::int32_t PosixRegistryPlatform::MarkHandle() {
  return static_cast<std::int32_t>(getpid());
}

void PosixRegistryPlatform::Unlink() const {
  shm_unlink(BlockObjectName().c_str());
  shm_unlink(MutexObjectName().c_str());
  shm_unlink(LockObjectName("init").c_str());
  shm_unlink(LockObjectName("users").c_str());
  SweepDeadMarks();
}

}  // namespace ks
