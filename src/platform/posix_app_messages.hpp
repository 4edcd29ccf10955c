#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ks {

struct AppMessage {
  std::uint32_t id = 0;
  std::int32_t first = 0;   // the token of a forwarded command line
  std::int32_t second = 0;  // whether the argument block was written
};

// Window messages between instances of the program and its companion tools:
// one Unix datagram socket per process in the per-user runtime folder (mode
// 0700, owner checked), named after the tag and the process id. A broadcast
// goes to every socket of the tag there; sockets whose process is gone are
// removed on the way. Receiving checks that the sender runs as this user.
class PosixAppMessages {
 public:
  // The id "SIM_MESSAGE_" is registered under.
  static constexpr std::uint32_t kSimMessageId = 0xC0DE;

  explicit PosixAppMessages(std::string tag);
  ~PosixAppMessages();
  PosixAppMessages(const PosixAppMessages&) = delete;
  PosixAppMessages& operator=(const PosixAppMessages&) = delete;

  // Creates this process's socket; false (and Error()) when that fails.
  bool Listen();
  int Fd() const { return fd_; }
  const std::string& Error() const { return error_; }
  // The number of instances reached.
  int Broadcast(const AppMessage& message);
  // To the process `pid` only.
  bool PostTo(pid_t pid, const AppMessage& message);
  // The next waiting message, without blocking.
  bool Receive(AppMessage& message);

 private:
  std::string SocketPath(pid_t pid) const;
  bool SendTo(const std::string& path, const AppMessage& message);

  std::string tag_;
  std::string dir_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
  int send_fd_ = -1;
};

}  // namespace ks
