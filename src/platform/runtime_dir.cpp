#include "platform/runtime_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ks {
namespace {

// A directory of ours that nobody else can enter or write.
bool IsPrivateDir(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool IsOwnDir(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

std::string EnsurePrivateDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDir(path) ? path : std::string();
}

std::string PerUserRuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/' && IsOwnDir(xdg)) {
    std::string dir = EnsurePrivateDir(std::string(xdg) + "/kestrosim");
    if (!dir.empty()) return dir;
  }
  return EnsurePrivateDir("/tmp/kestrosim-" + std::to_string(geteuid()));
}

int CreateExclusiveFile(const std::string& path) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path.c_str(), kFlags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  // Something is there. Only a plain file of ours is replaced; a link, a
  // directory or another user's file makes the creation fail.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return -1;
  if (unlink(path.c_str()) != 0) return -1;
  return open(path.c_str(), kFlags, 0600);
}

PosixRunMarker::~PosixRunMarker() {
  if (fd_ >= 0) CloseAndDelete();
}

bool PosixRunMarker::Create(const std::string& path) {
  if (fd_ >= 0) return true;
  fd_ = CreateExclusiveFile(path);
  if (fd_ < 0) return false;
  path_ = path;
  return true;
}

bool PosixRunMarker::CloseAndDelete() {
  if (fd_ < 0) return false;
  bool ok = close(fd_) == 0;
  fd_ = -1;
  ok = unlink(path_.c_str()) == 0 && ok;
  return ok;
}

}  // namespace ks
