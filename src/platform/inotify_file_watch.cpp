#include "platform/inotify_file_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/strings.hpp"

namespace ks {

InotifyFileWatch::InotifyFileWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyFileWatch::~InotifyFileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool InotifyFileWatch::Watch(const std::string& path) {
  Stop();
  if (fd_ < 0 || path.empty()) return false;
  const std::string dir = FolderPart(path);
  name_ = FileNamePart(path);
  if (name_.empty()) return false;
  // Everything that can change what a load of the file reads; no reads.
  constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
  wd_ = inotify_add_watch(fd_, dir.c_str(), kEvents);
  // Whatever waited belonged to the file watched before.
  TakeChanges();
  return wd_ >= 0;
}

void InotifyFileWatch::Stop() {
  if (fd_ >= 0 && wd_ >= 0) inotify_rm_watch(fd_, wd_);
  wd_ = -1;
  TakeChanges();
}

bool InotifyFileWatch::TakeChanges() {
  if (fd_ < 0) return false;
  bool hit = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event ev;
      std::memcpy(&ev, buf + at, sizeof ev);
      const char* name = buf + at + sizeof(inotify_event);
      // Events of the watch being removed, or of other files in the folder,
      // do not count; a lost-events overflow might have held ours.
      if (ev.mask & IN_Q_OVERFLOW)
        hit = hit || wd_ >= 0;
      else if (ev.wd == wd_ && wd_ >= 0 && ev.len > 0 && name_ == name)
        hit = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
    }
  }
  return hit;
}

}  // namespace ks
