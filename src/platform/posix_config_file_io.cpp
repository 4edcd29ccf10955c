/*
 * Implements the configuration file's storage operations with POSIX calls. A stamp tells a changed
 * or replaced file apart, and reading is capped at a given size. Replacing a file takes these
 * steps: resolve a symlink to its target, check permissions, create a temporary file beside it
 * with the same mode, then write, sync, close, rename it over the target and sync the folder. Each
 * step reports failure by its return value; the caller does them in order.
 */
#include "platform/posix_config_file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/strings.hpp"

namespace ks {

FileStamp PosixConfigFileIo::Stamp(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  // For example, 12 s and 500 ns give 12000000500.
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.inode = st.st_ino;
  s.device = st.st_dev;
  return s;
}

ReadStatus PosixConfigFileIo::ReadPrefix(const std::string& path, std::size_t limit,
                                         std::string& out) {
  out.clear();
  if (path.empty()) return ReadStatus::kMissing;
  // Non-blocking open so that a FIFO in the file's place cannot hang us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Only a missing file counts as kMissing; denied access and other errors are kFailed.
  if (fd < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat st {};
  // A FIFO, device or folder is refused once opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::kFailed;
  }
  std::vector<char> chunk(64 * 1024);
  while (out.size() < limit) {
    // Reads in 64 KiB pieces until limit or end of file; both end with kRead, so a longer file is
    // returned cut at limit.
    const std::size_t want = std::min(chunk.size(), limit - out.size());
    const ssize_t got = ::read(fd, chunk.data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      // A read error discards what was read, so kFailed never comes with partial content.
      out.clear();
      return ReadStatus::kFailed;
    }
    if (got == 0) break;
    out.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ReadStatus::kRead;
}

std::string PosixConfigFileIo::ReplaceTarget(const std::string& path) {
  struct stat st {};
  // Only a symbolic link is resolved, through every link, so the rename replaces the file it
  // finally points to.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link is replaced itself
  std::string target(resolved);
  std::free(resolved);
  return target;
}

bool PosixConfigFileIo::MayReplace(const std::string& path) {
  struct stat st {};
  // A path that does not exist may be created; any other stat failure forbids replacing it.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  // The rename would go through for anyone who may write the folder, and
  // root passes every permission check: decide from the mode bits first.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool PosixConfigFileIo::MayCreateBeside(const std::string& path) {
  return ::access(FolderPart(path).c_str(), W_OK | X_OK) == 0;
}

int PosixConfigFileIo::CreateTempBeside(const std::string& path, std::string& temp_path) {
  std::string name = path + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // mkostemp creates the file 0600; an existing regular file's permission bits are copied so the
  // replacement keeps them.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  temp_path = name;
  return fd;
}

bool PosixConfigFileIo::Write(int handle, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(handle, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial write continues from where it stopped.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PosixConfigFileIo::Sync(int handle) {
  return ::fsync(handle) == 0;
}

bool PosixConfigFileIo::Close(int handle) {
  return ::close(handle) == 0;
}

bool PosixConfigFileIo::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixConfigFileIo::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

void PosixConfigFileIo::SyncFolderOf(const std::string& path) {
  // Syncing the folder makes the rename itself durable; failures are ignored.
  const int fd = ::open(FolderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace ks
