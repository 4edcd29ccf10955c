#pragma once

// Pieces the per-user shared-memory objects have in common: the owner check,
// flock with a time limit, and the mutex that lives inside a shared block.

#include <pthread.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "ipc/registry_platform.hpp"

namespace ks {

// A regular object of this user that nobody else may open.
bool OwnPrivateObject(const struct stat& st);

// flock with a time limit (another process could keep a lock for ever).
bool FlockWithin(int fd, int operation, int timeout_ms);

// Takes the exclusive lock of the shared-memory object `object` (created
// when missing, this user's and private) within `timeout_ms`: the
// descriptor that holds it, or -1 with `timed_out` telling whether another
// process holds it (else `error` says what failed).
int HoldObjectLock(const std::string& object, int timeout_ms, bool& timed_out, std::string& error);

// A mutex shared between processes, recursive, and robust: when its holder
// dies the next locker gets it. Returns the pthread error (0 on success).
int InitSharedMutex(pthread_mutex_t& mutex);

// Locks within `timeout_ms`. A lock whose holder died is taken over and made
// consistent; the data it guards may be half written, which its users cope
// with.
LockResult LockSharedMutex(pthread_mutex_t& mutex, std::uint32_t timeout_ms);

}  // namespace ks
