#include "platform/file_digest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/fnv_hash.hpp"

namespace ks {

std::optional<std::uint64_t> FileDigest(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> chunk(1 << 16);
  std::uint64_t h = kFnvStart;
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    h = Fnv1a64(chunk.data(), static_cast<std::size_t>(n), h);
    total += static_cast<std::uint64_t>(n);
  }
  close(fd);
  // The length too, so that a file cut short at a point where the hash
  // happens to repeat still differs.
  const auto* length = reinterpret_cast<const std::uint8_t*>(&total);
  return Fnv1a64(length, sizeof total, h);
}

}  // namespace ks
