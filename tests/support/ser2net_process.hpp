#pragma once

// ser2net exporting one line (a pseudo-terminal torvan-emu sits behind) on a
// free loopback port, as a lab host exports a unit: telnet with RFC 2217, or
// a raw TCP socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ks::test {

// A TCP port on loopback that nobody listens on at the moment.
inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

inline bool Ser2netInstalled() {
  return std::filesystem::exists("/usr/sbin/ser2net");
}

class Ser2netProcess {
 public:
  enum class Mode { Rfc2217, Raw };
  // `line`: the exported device's settings as ser2net writes them
  // ("115200e81").
  // `port`: the loopback port to export on (0: a free one).
  Ser2netProcess(const std::string& device, const std::string& line, Mode mode,
                 const std::filesystem::path& folder, int port = 0)
      : port_(port != 0 ? port : FreeLoopbackPort()) {
    const std::string accepter = mode == Mode::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp";
    const std::string pid_file = (folder / "ser2net.pid").string();
    const std::string log = (folder / "ser2net.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      if (FILE* f = std::freopen(log.c_str(), "w", stdout)) (void)f;
      dup2(1, 2);
      std::vector<std::string> args = {
          "/usr/sbin/ser2net",
          "-n",
          "-u",
          "-P",
          pid_file,
          "-Y",
          "connection: &unit",
          "-Y",
          "  accepter: " + accepter + ",127.0.0.1," + std::to_string(port_),
          "-Y",
          "  connector: serialdev," + device + "," + line + ",local"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // Ready once it accepts connections.
    for (int i = 0; i < 200 && !Listening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;
  ~Ser2netProcess() { Stop(); }

  int Port() const { return port_; }
  std::string Url(Mode mode) const {
    return std::string(mode == Mode::Rfc2217 ? "rfc2217" : "socket") +
           "://127.0.0.1:" + std::to_string(port_);
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }

 private:
  bool Listening() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

  int port_;
  pid_t pid_ = -1;
};

}  // namespace ks::test
