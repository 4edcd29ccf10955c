#pragma once

// What another process of the user may do to the program's shared-memory
// objects (named as shm_open names them): cut one short, or write over it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace ks::test {

// The object's size, -1 when there is none.
inline std::int64_t SharedObjectSize(const std::string& object) {
  struct stat st {};
  return stat(("/dev/shm" + object).c_str(), &st) == 0 ? st.st_size : -1;
}

// As `truncate -s SIZE` does it.
inline void CutSharedObject(const std::string& object, off_t size = 0) {
  const int fd = shm_open(object.c_str(), O_RDWR, 0);
  if (fd < 0 || ftruncate(fd, size) != 0) std::abort();
  close(fd);
}

// Fixed random bytes over the whole object, its size kept (as
// `dd conv=notrunc` writes them).
inline void ScribbleOverSharedObject(const std::string& object) {
  const std::int64_t size = SharedObjectSize(object);
  const int fd = shm_open(object.c_str(), O_RDWR, 0);
  if (fd < 0 || size < 0) std::abort();
  std::vector<std::uint8_t> junk(static_cast<std::size_t>(size));
  std::mt19937 random(7);
  for (auto& b : junk) b = static_cast<std::uint8_t>(random());
  if (pwrite(fd, junk.data(), junk.size(), 0) != static_cast<ssize_t>(junk.size())) std::abort();
  close(fd);
}

}  // namespace ks::test
