#pragma once

// Pieces the per-user shared-memory objects have in common: the owner check,
// flock with a time limit, opening an object of a given size, and the mutex
// that lives inside a shared block.

#include <pthread.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ipc/registry_platform.hpp"

namespace ks {

// A regular object of this user that nobody else may open.
bool OwnPrivateObject(const struct stat& st);

// Whether the name `object` still refers to the object open as `fd` (a
// process that removes an object holds its lock while it does, so one that
// got the lock after that must look again).
bool SameObject(int fd, const std::string& object);

// flock with a time limit (another process could keep a lock for ever).
bool FlockWithin(int fd, int operation, int timeout_ms);

// Takes the exclusive lock of the shared-memory object `object` (created
// when missing, this user's and private) within `timeout_ms`: the
// descriptor that holds it, or -1 with `timed_out` telling whether another
// process holds it (else `error` says what failed, and errno why). The
// holder may remove the object before it closes the descriptor: a process
// that was waiting for the removed object opens the new one. With `create`
// false a missing object is not made (errno ENOENT).
int HoldObjectLock(const std::string& object, int timeout_ms, bool& timed_out, std::string& error,
                   bool create = true);

// Lets go of a lock HoldObjectLock took and removes its object: nothing stays
// behind, and a process waiting for it takes a new one.
void DropObjectLock(int fd, const std::string& object);

// A shared-memory object of this user opened for reading and writing.
struct OwnObject {
  enum class State {
    kOpen,       // the right size; `fd` is open
    kWrongSize,  // `fd` is open, `size` tells what it has
    kMissing,
    kRefused,  // another user's, or others may open it
    kFailed,   // `code` says why
  };
  State state = State::kFailed;
  int fd = -1;
  std::int64_t size = 0;
  int code = 0;
};
// Opens the object `name` expected to hold `size` bytes; `create` makes a
// new one of that size (mode 0600) and fails when it exists.
OwnObject OpenOwnObject(const std::string& name, std::size_t size, bool create);

// A mutex shared between processes, recursive, and robust: when its holder
// dies the next locker gets it. Returns the pthread error (0 on success).
int InitSharedMutex(pthread_mutex_t& mutex);

// Locks within `timeout_ms`. A lock whose holder died is taken over and made
// consistent; the data it guards may be half written, which its users cope
// with.
LockResult LockSharedMutex(pthread_mutex_t& mutex, std::uint32_t timeout_ms);

}  // namespace ks
