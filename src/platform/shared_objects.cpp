/*
 * Shared helpers for this user's shared-memory objects. Every object opened is checked to be a
 * regular file owned by the effective user with no group or other permission bits. Locks are flock
 * calls tried every 5 ms until a deadline, and the mutex inside a block is process-shared, robust
 * and recursive. HoldObjectLock opens the object, or creates it, and takes its exclusive flock
 * within one monotonic deadline. It then checks by inode and device that the name still leads to
 * the locked object, and starts again when a holder removed it. DropObjectLock is its counterpart:
 * it unlinks the name only while the name still refers to the held object.
 */
#include "platform/shared_objects.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ks {

// The mask 077 rejects any read, write or execute bit for group or others, and the owner must be
// the effective user, not the real one.
bool OwnPrivateObject(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Tries with LOCK_NB and sleeps 5 ms between tries, so the wait is bounded. The sleep is counted,
// not measured: with timeout 12 the tries come at about 0, 5, 10 and 15 ms, and a timeout of 0
// gives a single try.
bool FlockWithin(int fd, int operation, int timeout_ms) {
  for (int waited = 0;; waited += 5) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    // Any error other than contention or interruption fails at once. errno is left as flock set
    // it, and HoldObjectLock reads it from there.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= timeout_ms) return false;
    timespec ts{0, 5 * 1000000L};
    nanosleep(&ts, nullptr);
  }
}

bool SameObject(int fd, const std::string& object) {
  // Opens the name afresh; a name that no longer exists counts as a different object.
  const int again = shm_open(object.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (again < 0) return false;
  struct stat a {};
  struct stat b {};
  // Inode and device together identify the object, and a failing fstat also gives false.
  const bool same =
      fstat(fd, &a) == 0 && fstat(again, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
  close(again);
  return same;
}

int HoldObjectLock(const std::string& object, int timeout_ms, bool& timed_out, std::string& error,
                   bool create) {
  timed_out = false;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // A round that loses to a removal starts over with a new descriptor. After 100 such rounds the
  // caller gets ETIMEDOUT, the same as for a held lock.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Mode 0600 only applies when the object is created; an existing object is checked just below
    // instead.
    const int fd = shm_open(object.c_str(), create ? O_RDWR | O_CREAT : O_RDWR, 0600);
    if (fd < 0) {
      const int e = errno;
      error = "cannot open " + object + ": " + std::strerror(e);
      // errno is put back because building the message may change it, and callers read errno after
      // -1.
      errno = e;
      return -1;
    }
    struct stat st {};
    // A failing fstat is reported as a foreign object too, with EACCES.
    if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
      close(fd);
      error = object + " belongs to another user or is open to others";
      errno = EACCES;
      return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counted from the first round, so all rounds share one deadline. With timeout 3000 and 2990
    // ms spent, flock gets 10 ms; once the time spent reaches the timeout, it gets 0, which is one
    // try.
    const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (!FlockWithin(fd, LOCK_EX, spent >= timeout_ms ? 0 : timeout_ms - static_cast<int>(spent))) {
      const int e = errno;
      // Only contention counts as timed out; any other flock error passes its own errno through.
      timed_out = e == EWOULDBLOCK || e == EINTR;
      error = timed_out ? object + " stays locked" : "cannot lock " + object;
      close(fd);
      errno = timed_out ? ETIMEDOUT : e;
      return -1;
    }
    // The lock only counts if the name still refers to this object. Otherwise the next round opens
    // whatever now bears the name.
    if (SameObject(fd, object)) return fd;
    close(fd);  // removed by its holder while we waited
  }
  timed_out = true;
  error = object + " keeps being replaced";
  errno = ETIMEDOUT;
  return -1;
}

void DropObjectLock(int fd, const std::string& object) {
  if (fd < 0) return;
  // Unlinks before closing, while the lock is still held, so a waiter that then gets the lock
  // finds SameObject false and moves on. An object that has taken over the name is left alone.
  if (SameObject(fd, object)) shm_unlink(object.c_str());
  close(fd);
}

OwnObject OpenOwnObject(const std::string& name, std::size_t size, bool create) {
  OwnObject o;
  // With create, O_EXCL makes an existing object fail with EEXIST, which gives kFailed. Without
  // create, a missing object gives kMissing.
  const int fd = shm_open(name.c_str(), create ? (O_RDWR | O_CREAT | O_EXCL) : O_RDWR, 0600);
  if (fd < 0) {
    o.code = errno;
    o.state = o.code == ENOENT ? OwnObject::State::kMissing : OwnObject::State::kFailed;
    return o;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  // fchmod sets 0600 whatever the umask is, and the second fstat reads back the new size and mode
  // for the checks below.
  if (ok && create)
    ok = fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fstat(fd, &st) == 0;
  // state stays at its default, kFailed.
  if (!ok) {
    o.code = errno;
    close(fd);
    return o;
  }
  if (!OwnPrivateObject(st)) {
    close(fd);
    o.code = EACCES;
    o.state = OwnObject::State::kRefused;
    return o;
  }
  o.fd = fd;
  o.size = static_cast<std::int64_t>(st.st_size);
  // A wrong size keeps the descriptor open so the caller can resize it, and code is set to EINVAL.
  o.state = static_cast<std::size_t>(st.st_size) == size ? OwnObject::State::kOpen
                                                         : OwnObject::State::kWrongSize;
  if (o.state == OwnObject::State::kWrongSize) o.code = EINVAL;
  return o;
}

// Only the error from pthread_mutex_init is returned; the results of the attribute calls are not
// checked.
int InitSharedMutex(pthread_mutex_t& mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int e = pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  return e;
}

// The deadline is absolute on CLOCK_MONOTONIC. With timeout 1500 and the clock at n.7 s, tv_nsec
// reaches 1.2e9 and carries, giving n+2.2 s.
LockResult LockSharedMutex(pthread_mutex_t& mutex, std::uint32_t timeout_ms) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(timeout_ms / 1000);
  until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
  int e;
  // Retried with the same absolute deadline, so a retry does not lengthen the wait.
  do e = pthread_mutex_clocklock(&mutex, CLOCK_MONOTONIC, &until);
  while (e == EINTR);
  // On EOWNERDEAD this thread already holds the lock. Marking it consistent keeps later lockers
  // from getting ENOTRECOVERABLE.
  if (e == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex);
    return LockResult::kLocked;
  }
  if (e == 0) return LockResult::kLocked;
  // Any other error becomes kFailed, which SharedMutexObject::Lock treats as a refusal.
  return e == ETIMEDOUT ? LockResult::kTimeout : LockResult::kFailed;
}

}  // namespace ks
