#include "platform/shared_objects.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ks {

bool OwnPrivateObject(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool FlockWithin(int fd, int operation, int timeout_ms) {
  for (int waited = 0;; waited += 5) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= timeout_ms) return false;
    timespec ts{0, 5 * 1000000L};
    nanosleep(&ts, nullptr);
  }
}

int HoldObjectLock(const std::string& object, int timeout_ms, bool& timed_out, std::string& error) {
  timed_out = false;
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    error = "cannot open " + object + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !OwnPrivateObject(st)) {
    close(fd);
    error = object + " belongs to another user or is open to others";
    return -1;
  }
  if (!FlockWithin(fd, LOCK_EX, timeout_ms)) {
    timed_out = errno == EWOULDBLOCK || errno == EINTR;
    error = timed_out ? object + " stays locked" : "cannot lock " + object;
    close(fd);
    return -1;
  }
  return fd;
}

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

LockResult LockSharedMutex(pthread_mutex_t& mutex, std::uint32_t timeout_ms) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(timeout_ms / 1000);
  until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
  int e;
  do e = pthread_mutex_clocklock(&mutex, CLOCK_MONOTONIC, &until);
  while (e == EINTR);
  if (e == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex);
    return LockResult::kLocked;
  }
  if (e == 0) return LockResult::kLocked;
  return e == ETIMEDOUT ? LockResult::kTimeout : LockResult::kFailed;
}

}  // namespace ks
