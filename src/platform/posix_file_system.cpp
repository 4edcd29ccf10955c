#include "platform/posix_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/strings.hpp"

namespace ks {

int MapErrno(int e) {
  switch (e) {
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case EROFS: return kErrWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kErrNotReady;
    default: return kErrOther;
  }
}

namespace {

class PosixInput final : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  std::int64_t Read(void* buf, std::size_t n, int& error) override {
    for (;;) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      error = MapErrno(errno);
      return -1;
    }
  }

 private:
  int fd_;
};

class PosixOutput final : public OutputFile {
 public:
  PosixOutput(int fd, std::string temp, std::string target)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  ~PosixOutput() override { Discard(); }
  bool Write(const void* buf, std::size_t n, int& error) override {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        error = MapErrno(errno);
        return false;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool Commit(int& error) override {
    if (fd_ < 0) {
      error = kErrOther;
      return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
      error = MapErrno(errno);
      ::unlink(temp_.c_str());
      return false;
    }
    return true;
  }
  void Discard() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
  }

 private:
  int fd_;
  std::string temp_, target_;
};

// The file a path names once symbolic links in its last component are
// followed, also when the last link points to a file not yet created (as
// opening the path for writing would). Empty with errno ELOOP for a loop.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : FolderPart(path) + "/" + target;
  }
  errno = ELOOP;
  return {};
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::OpenRead(const std::string& path, int& error) {
  // Opened without waiting: a named pipe that nobody writes to would hold
  // the program in open() for ever; it reads as empty instead. Reads block
  // again once it is open (a pipe with a writer is read to its end).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = MapErrno(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = kErrOther;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInput>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateOutput(const std::string& link, int& error) {
  // Saving onto a symbolic link updates the file it points to; the
  // temporary file goes beside that file and is renamed over it.
  const std::string path = FollowLinks(link);
  if (path.empty()) {
    error = MapErrno(errno);
    return nullptr;
  }
  struct stat st {};
  mode_t mode = 0666;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = kErrOther;
      return nullptr;
    }
    // A pipe, device or socket would be replaced by a regular file by the
    // rename (a device node too, for root): refused like a file the user
    // may not write.
    if (!S_ISREG(st.st_mode)) {
      error = kErrAccessDenied;
      return nullptr;
    }
    // Replacing a file the user may not write is refused like writing it.
    if (::access(path.c_str(), W_OK) != 0) {
      error = MapErrno(errno);
      return nullptr;
    }
    mode = st.st_mode & 07777;
  }
  const std::string dir = FolderPart(path);
  const std::string base =
      path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%u", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned>(std::rand()));
    std::string temp = dir + "/." + base + suffix + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (mode != 0666) (void)::fchmod(fd, mode);
      return std::make_unique<PosixOutput>(fd, std::move(temp), path);
    }
    if (errno != EEXIST) {
      error = MapErrno(errno);
      return nullptr;
    }
  }
  error = kErrOther;
  return nullptr;
}

std::int64_t PosixFileSystem::FreeSpace(const std::string& path) {
  // The folder of the file (of the file a link points to, where a save
  // writes), or its nearest existing parent.
  const std::string target = FollowLinks(path);
  std::string dir = FolderPart(target.empty() ? path : target);
  struct statvfs vfs {};
  while (::statvfs(dir.c_str(), &vfs) != 0) {
    if (errno != ENOENT || dir == "/" || dir == ".") return -1;
    dir = FolderPart(dir);
  }
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t PosixFileSystem::FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::int64_t PosixFileSystem::ModificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool WriteFileAsSaved(const std::string& path, const void* data, std::size_t size,
                      std::string& why) {
  PosixFileSystem fs;
  int error = 0;
  errno = 0;
  std::unique_ptr<OutputFile> out = fs.CreateOutput(path, error);
  const bool ok = out != nullptr && out->Write(data, size, error) && out->Commit(error);
  if (!ok) {
    const int e = errno;
    if (out) out->Discard();
    why = e != 0 ? std::strerror(e) : "not a file that can be replaced";
  }
  return ok;
}

std::string PosixFileSystem::Resolve(const std::string& path) {
  char out[PATH_MAX];
  if (::realpath(path.c_str(), out) == nullptr) return {};
  return out;
}

}  // namespace ks
