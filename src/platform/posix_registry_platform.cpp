/*
 * Keeps the registry's shared block and mutex, plus the liveness marks that show a process still
 * runs, as POSIX shared-memory objects named per user and per tag. Open holds the init lock, then
 * tries an exclusive flock on the "users" object. If that succeeds, no other user is attached:
 * dead marks are swept and the objects are made afresh. Otherwise the existing objects are opened
 * and checked. Each user then keeps a shared flock on "users", and Close removes everything only
 * when its own flock can become exclusive. A mark is an object its creator holds with an exclusive
 * flock, so once that process dies any checker can lock it and unlink it.
 */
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
// Only names that end in this after the prefix are treated as marks by SweepDeadMarks.
constexpr std::string_view kMarkSuffix = ".alive";

// Opens (creating it when missing) a shared-memory object used only for its
// flock. shm_open does not follow links.
int OpenLockObject(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
    close(fd);
    // Callers read errno after a -1, so a foreign or badly permissioned object is reported as a
    // refusal.
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool ValidMarkName(const std::string& name) {
  // Only letters, digits, underscore and hyphen are allowed, so a name cannot put a slash into the
  // object name.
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
  // For example, effective uid 1000 and tag "t" give "/ks1000_t", and every object name starts
  // with it.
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

// Returns false so callers can write `return Fail(...)`. The system's text is appended only for a
// nonzero code.
bool PosixRegistryPlatform::Fail(RegistryOpenResult& r, const std::string& what, int code) {
  r.ok = false;
  r.code = code;
  r.error = what + (code != 0 ? std::string(": ") + std::strerror(code) : std::string());
  return false;
}

bool PosixRegistryPlatform::Usable(const std::string& name, const OwnObject& o, std::size_t size,
                                   RegistryOpenResult& r) {
  using State = OwnObject::State;
  switch (o.state) {
    case State::kOpen: return true;
    case State::kRefused:
      return Fail(
          r,
          name + " belongs to another user or has wrong permissions; running without the registry",
          EACCES);
    case State::kWrongSize:
      // The code is set to EINVAL after Fail, because Fail's 0 keeps a misleading system text out
      // of the message.
      close(o.fd);
      r.refuse = true;
      Fail(r,
           name + " has the wrong size (" + std::to_string(o.size) + " bytes, not " +
               std::to_string(size) + ") and other programs use it",
           0);
      r.code = EINVAL;
      return false;
    case State::kMissing:
    case State::kFailed: break;
  }
  // Missing and failed objects end here, with the code the open reported.
  return Fail(r, "cannot use " + name, o.code);
}

bool PosixRegistryPlatform::CreateObjects(RegistryOpenResult& r) {
  // Leftovers of processes that are all gone.
  shm_unlink(BlockObjectName().c_str());
  shm_unlink(MutexObjectName().c_str());
  const OwnObject m = OpenOwnObject(MutexObjectName(), SharedMutexObject::kSize, true);
  if (!Usable(MutexObjectName(), m, SharedMutexObject::kSize, r)) return false;
  if (const int e = mutex_.Attach(m.fd, MutexObjectName(), LockObjectName("init"), true); e != 0)
    return Fail(r, "cannot initialise the registry mutex", e);
  const OwnObject b = OpenOwnObject(BlockObjectName(), registry::kBlockSize, true);
  if (!Usable(BlockObjectName(), b, registry::kBlockSize, r)) return false;
  if (const int e = block_.Map(b.fd, registry::kBlockSize); e != 0)
    return Fail(r, "cannot map " + BlockObjectName(), e);
  r.created = true;
  return true;
}

bool PosixRegistryPlatform::OpenObjects(RegistryOpenResult& r) {
  const OwnObject m = OpenOwnObject(MutexObjectName(), SharedMutexObject::kSize, false);
  // A missing mutex is handled like a first start: both the mutex and the block are created.
  if (m.state == OwnObject::State::kMissing) return CreateObjects(r);
  if (!Usable(MutexObjectName(), m, SharedMutexObject::kSize, r)) return false;
  if (const int e = mutex_.Attach(m.fd, MutexObjectName(), LockObjectName("init"), false); e != 0)
    return Fail(r, "cannot map " + MutexObjectName(), e);
  if (!mutex_.Sound()) {
    // Overwritten while others use it: they find it set up afresh too.
    if (!mutex_.SetUp()) return Fail(r, "cannot initialise the registry mutex", EINVAL);
    repairs_.push_back({SharedObjectRepair::Kind::kMutexReset, MutexObjectName(), 0, 0});
  }
  const OwnObject b = OpenOwnObject(BlockObjectName(), registry::kBlockSize, false);
  if (!Usable(BlockObjectName(), b, registry::kBlockSize, r)) return false;
  if (const int e = block_.Map(b.fd, registry::kBlockSize); e != 0)
    return Fail(r, "cannot map " + BlockObjectName(), e);
  return true;
}

RegistryOpenResult PosixRegistryPlatform::Open() {
  RegistryOpenResult r;
  Close();
  bool timed_out = false;
  std::string why;
  const int init_fd = HoldObjectLock(LockObjectName("init"),
                                     static_cast<int>(AppRegistry::kLockTimeoutMs), timed_out, why);
  if (init_fd < 0) {
    const int e = errno;
    if (timed_out)
      Fail(r, "the registry's init lock stays taken", ETIMEDOUT);
    else
      Fail(r, why, e);
    return r;
  }
  const std::string users = LockObjectName("users");
  users_fd_ = OpenLockObject(users);
  bool ok = users_fd_ >= 0;
  if (!ok) Fail(r, "cannot open " + users, errno);
  if (ok) {
    // This non-blocking exclusive lock succeeds only when no other user holds its shared lock.
    const bool alone = flock(users_fd_, LOCK_EX | LOCK_NB) == 0;
    if (alone) SweepDeadMarks();
    ok = alone ? CreateObjects(r) : OpenObjects(r);
    // flock turns the exclusive lock into a shared one. The `||` turns a failure into false with
    // the reason recorded.
    if (ok) ok = flock(users_fd_, LOCK_SH) == 0 || Fail(r, "cannot lock " + users, errno);
  }
  if (!ok) Detach();  // before the init lock goes: nobody sees them half set up
  close(init_fd);     // releases the init lock
  r.ok = ok;
  return r;
}

std::span<std::uint8_t> PosixRegistryPlatform::Block() {
  if (block_.Data() == nullptr) return {};
  return {block_.Data(), registry::kBlockSize};
}

LockResult PosixRegistryPlatform::Lock(std::uint32_t timeout_ms) {
  if (block_.Data() == nullptr) return LockResult::kFailed;
  // A holder that died inside may leave the block half written, which every
  // user copes with by cleaning it up. A broken mutex is set up afresh.
  const LockResult r = mutex_.Lock(timeout_ms, repairs_);
  // The lock result is returned as it is when locking failed or the block still has its full size.
  if (r != LockResult::kLocked || block_.Sound()) return r;
  // Cut short under us: its size back (what was cut off reads as zeros,
  // which the users clean up like any damage).
  const std::int64_t found = block_.ObjectSize();
  if (!block_.Restore()) {
    mutex_.Unlock();
    return LockResult::kFailed;
  }
  // A repair is recorded only when the size found really differed from the expected one.
  if (found != static_cast<std::int64_t>(registry::kBlockSize))
    repairs_.push_back(
        {SharedObjectRepair::Kind::kResized, BlockObjectName(), found, registry::kBlockSize});
  return r;
}

void PosixRegistryPlatform::Unlock() {
  mutex_.Unlock();
}

void PosixRegistryPlatform::Close() {
  RemoveWhenLast();
  Detach();
}

void PosixRegistryPlatform::Detach() {
  block_.Release();
  mutex_.Release();
  if (users_fd_ >= 0) close(users_fd_);
  users_fd_ = -1;
}

void PosixRegistryPlatform::RemoveWhenLast() {
  // Nothing to remove when this instance never finished opening.
  if (users_fd_ < 0 || !mutex_.Attached()) return;
  bool timed_out = false;
  std::string why;
  const std::string init = LockObjectName("init");
  const int init_fd =
      HoldObjectLock(init, static_cast<int>(AppRegistry::kLockTimeoutMs), timed_out, why, false);
  if (init_fd < 0) return;
  // Nobody else holds the users lock (openers wait for the init lock).
  const std::string users = LockObjectName("users");
  // SameObject requires the name to still refer to the object this fd holds. Objects that a later
  // opener created under the same names are therefore left alone.
  if (flock(users_fd_, LOCK_EX | LOCK_NB) == 0 && SameObject(users_fd_, users)) {
    if (SameObject(block_.Fd(), BlockObjectName())) shm_unlink(BlockObjectName().c_str());
    if (SameObject(mutex_.Fd(), MutexObjectName())) shm_unlink(MutexObjectName().c_str());
    SweepDeadMarks();
    shm_unlink(users.c_str());
    shm_unlink(init.c_str());
  }
  close(init_fd);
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
    // A second holder of the same mark fails here, and its errno (usually EWOULDBLOCK) is
    // returned.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      close(fd);
      return e;
    }
    // The mark is kept only if its name still leads to the locked object. Otherwise up to three
    // tries are made, then EAGAIN.
    if (SameObject(fd, object)) {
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
  // Unlinking before closing means no checker can open the name once the lock is gone.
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
  // Only a missing name, a loop or a denied open counts as dead. Other open errors cannot prove
  // the process gone.
  if (fd < 0) return errno != ENOENT && errno != ELOOP && errno != EACCES;
  struct stat st {};
  bool alive;
  if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
    alive = false;  // not a mark one of our processes could have made
  } else if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    alive = false;  // nobody holds it: its process is gone
    shm_unlink(object.c_str());
  } else {
    // Any flock error other than "would block" reports the mark as not alive.
    alive = errno == EWOULDBLOCK;
  }
  close(fd);
  return alive;
}

void PosixRegistryPlatform::SweepDeadMarks() const {
  DIR* dir = opendir(kShmFolder);
  if (dir == nullptr) return;
  // readdir gives names without the leading slash, so the prefix drops it; for example "ks1000_t".
  const std::string prefix = Prefix().substr(1);
  while (const dirent* e = readdir(dir)) {
    const std::string_view n(e->d_name);
    // At least one character must lie between the prefix and the suffix.
    if (n.size() <= prefix.size() + kMarkSuffix.size() || !n.starts_with(prefix) ||
        !n.ends_with(kMarkSuffix))
      continue;
    const std::string object = "/" + std::string(n);
    const int fd = shm_open(object.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) continue;
    struct stat st {};
    // An exclusive lock is granted only when no process holds the mark.
    if (fstat(fd, &st) == 0 && OwnPrivateObject(st) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      shm_unlink(object.c_str());
    close(fd);
  }
  closedir(dir);
}

std::int32_t PosixRegistryPlatform::MarkHandle() {
  // The process id serves as this process's mark handle.
  return static_cast<std::int32_t>(getpid());
}

// Unlike RemoveWhenLast, this removes the names without checking for other users or taking the
// init lock.
void PosixRegistryPlatform::Unlink() const {
  shm_unlink(BlockObjectName().c_str());
  shm_unlink(MutexObjectName().c_str());
  shm_unlink(LockObjectName("init").c_str());
  shm_unlink(LockObjectName("users").c_str());
  SweepDeadMarks();
}

}  // namespace ks
