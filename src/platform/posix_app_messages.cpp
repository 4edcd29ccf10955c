/*
 * Passes small fixed-size messages between processes of one user, over Unix datagram sockets in
 * the runtime folder named msg.<tag><pid>.sock. Listen binds this process's socket. PostTo and
 * Broadcast send through a separate unbound socket that is created on first use. Receive drains
 * the bound socket and keeps only full-length datagrams with the right magic, sent by this user. A
 * socket whose send is refused is unlinked as stale.
 */
#include "platform/posix_app_messages.hpp"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/runtime_dir.hpp"

namespace ks {
namespace {

// Receive drops any datagram whose first field differs from this value.
constexpr std::uint32_t kMagic = 0x4B534D47;  // "KSMG"

// Sent as raw bytes in host byte order; any datagram of another length is rejected.
struct Wire {
  std::uint32_t magic;
  std::uint32_t id;
  std::int32_t first;
  std::int32_t second;
};

bool FillAddress(const std::string& path, sockaddr_un& a) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // The path and its terminating zero must both fit in sun_path.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

PosixAppMessages::PosixAppMessages(std::string tag) : tag_(std::move(tag)) {}

PosixAppMessages::~PosixAppMessages() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
  if (send_fd_ >= 0) close(send_fd_);
}

std::string PosixAppMessages::SocketPath(pid_t pid) const {
  // With tag sim and pid 42 this gives <dir>/msg.sim42.sock; Broadcast parses the pid back out of
  // such names.
  return dir_ + "/msg." + tag_ + std::to_string(pid) + ".sock";
}

bool PosixAppMessages::Listen() {
  dir_ = RuntimeDirectory(error_);
  if (dir_.empty()) return false;
  path_ = SocketPath(getpid());
  sockaddr_un a{};
  if (!FillAddress(path_, a)) {
    error_ = "the runtime folder's path is too long for a socket";
    return false;
  }
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  const int on = 1;
  // Makes the kernel attach the sender's credentials to each datagram, which Receive uses to
  // filter by user.
  setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  unlink(path_.c_str());  // a socket of a process that had our id before
  // The 077 umask makes the socket file owner-only from the moment it exists.
  const mode_t old = umask(077);
  const int rc = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  umask(old);
  if (rc != 0) {
    error_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool PosixAppMessages::SendTo(const std::string& path, const AppMessage& message) {
  if (send_fd_ < 0) send_fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  if (send_fd_ < 0 || !FillAddress(path, a)) return false;
  const Wire w{kMagic, message.id, message.first, message.second};
  if (sendto(send_fd_, &w, sizeof w, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
      static_cast<ssize_t>(sizeof w))
    return true;
  // Nobody listens there any more: a socket left by a process that ended.
  if (errno == ECONNREFUSED) unlink(path.c_str());
  return false;
}

bool PosixAppMessages::PostTo(pid_t pid, const AppMessage& message) {
  if (dir_.empty()) dir_ = RuntimeDirectory(error_);
  if (dir_.empty() || pid <= 0) return false;
  return SendTo(SocketPath(pid), message);
}

int PosixAppMessages::Broadcast(const AppMessage& message) {
  if (dir_.empty()) dir_ = RuntimeDirectory(error_);
  if (dir_.empty()) return 0;
  DIR* dir = opendir(dir_.c_str());
  if (dir == nullptr) return 0;
  const std::string prefix = "msg." + tag_;
  int reached = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string_view n(e->d_name);
    if (!n.starts_with(prefix) || !n.ends_with(".sock")) continue;
    // For msg.sim123.sock and prefix msg.sim, the pid part is 123: the name's size less the prefix
    // and the five characters of .sock.
    const std::string_view pid = n.substr(prefix.size(), n.size() - prefix.size() - 5);
    // Only names with a non-empty, all-digit middle are taken as process sockets.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string path = dir_ + "/" + std::string(n);
    if (path == path_) continue;  // not to ourselves
    if (SendTo(path, message)) ++reached;
  }
  closedir(dir);
  return reached;
}

bool PosixAppMessages::Receive(AppMessage& message) {
  if (fd_ < 0) return false;
  for (;;) {
    Wire w{};
    iovec io{&w, sizeof w};
    // Sized for one credentials message and aligned for cmsghdr, as the CMSG macros require.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &m, 0);
    // On the non-blocking socket, an empty queue (EAGAIN) ends the loop, as does any other error.
    if (n < 0) return false;
    bool own_user = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred cred{};
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        own_user = cred.uid == geteuid();
      }
    // Anything else (another user, a short or foreign datagram) is dropped.
    if (!own_user || n != static_cast<ssize_t>(sizeof w) || w.magic != kMagic) continue;
    message = {w.id, w.first, w.second};
    return true;
  }
}

}  // namespace ks
