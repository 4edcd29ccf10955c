#include "platform/runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ks {

bool EnsurePrivateDirectory(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    error = path + " belongs to another user or is open to others";
    return false;
  }
  return true;
}

std::string RuntimeDirectory(std::string& error) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    const std::string path = std::string(xdg) + "/kestrosim";
    if (EnsurePrivateDirectory(path, error)) return path;
  }
  const std::string path = "/tmp/kestrosim-" + std::to_string(geteuid());
  return EnsurePrivateDirectory(path, error) ? path : std::string();
}

}  // namespace ks
