/*
 * Finds and creates the per-user runtime folder and the files kept in it. Folders are made with
 * mode 0700 and then checked with lstat, so a link, another user's folder or one open to others is
 * refused. Run markers are created exclusively and without following links. PosixRunMarker keeps
 * the descriptor and path from Create until CloseAndDelete, which the destructor calls if the file
 * is still open.
 */
#include "platform/runtime_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ks {
namespace {

bool IsOwnDir(const std::string& path) {
  struct stat st {};
  // lstat, so a symbolic link to a folder does not count.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

bool EnsurePrivateDirectory(const std::string& path, std::string& error) {
  // EEXIST is accepted, and an existing path is checked below just like a new one.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  // Any group or other permission bit fails the check: mode 0750 gives 0750 & 077 = 050.
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    error = path + " belongs to another user or is open to others";
    return false;
  }
  return true;
}

std::string RuntimeDirectory(std::string& error) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // Used only when absolute and a folder of this user. If its kestrosim subfolder fails, the /tmp
  // path is tried, and on failure error describes that attempt.
  if (xdg != nullptr && xdg[0] == '/' && IsOwnDir(xdg)) {
    const std::string path = std::string(xdg) + "/kestrosim";
    if (EnsurePrivateDirectory(path, error)) return path;
  }
  const std::string path = "/tmp/kestrosim-" + std::to_string(geteuid());
  return EnsurePrivateDirectory(path, error) ? path : std::string();
}

std::string RunMarkerFolder(const std::string& runtime_dir, const std::string& tag) {
  // An empty tag or runtime folder returns runtime_dir unchanged. Otherwise a trailing '.' is
  // stripped, so tag "run-1." gives <runtime_dir>/run-1.
  if (runtime_dir.empty() || tag.empty()) return runtime_dir;
  std::string name = tag;
  if (name.back() == '.') name.pop_back();
  return EnsurePrivateDir(runtime_dir + "/" + name);
}

int CreateExclusiveFile(const std::string& path) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path.c_str(), kFlags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  // Something is there. Only a plain file of ours is replaced; a link, a
  // folder or another user's file makes the creation fail.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return -1;
  if (unlink(path.c_str()) != 0) return -1;
  return open(path.c_str(), kFlags, 0600);
}

PosixRunMarker::~PosixRunMarker() {
  if (fd_ >= 0) CloseAndDelete();
}

// Create on an open marker keeps the first file and returns true.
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
  // The descriptor is cleared even when close fails, so a second call returns false rather than
  // closing again.
  fd_ = -1;
  // A marker someone else removed is gone as it should be.
  ok = (unlink(path_.c_str()) == 0 || errno == ENOENT) && ok;
  return ok;
}

}  // namespace ks
