// The network serial port against remotes that misbehave, played by a small
// scripted server on loopback: one that refuses a setting, one that never
// answers, one that closes every connection, one that sends garbage. Each
// ends within the port's time-outs with the reason; the address parser
// refuses what is not an address.
#include "platform/network_serial_port.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hw/serial_url.hpp"

namespace ks {
namespace {

// Telnet command bytes: IAC escapes a command, SB and SE bracket a subnegotiation, and DO and WILL
// agree to an option. 44 is the RFC 2217 COM-PORT option used throughout.
constexpr std::uint8_t kIac = 255, kSb = 250, kSe = 240, kDo = 253, kWill = 251;

// Accepts connections on a loopback port and hands each to `serve` (with
// what the client sent so far) until stopped.
class ScriptedRemote {
 public:
  using Serve = std::function<void(int fd)>;
  // Binds port 0 on loopback so the kernel picks a free port, which getsockname reads back; each
  // remote thus has its own address. The thread serves connections one at a time, in accept order.
  explicit ScriptedRemote(Serve serve) : serve_(std::move(serve)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listen_, 4);
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = accept(listen_, nullptr, nullptr);
        // A failed accept or the stop flag ends the thread; a connection accepted after stop is
        // closed without being served.
        if (fd < 0 || stop_) {
          if (fd >= 0) close(fd);
          return;
        }
        // Published so the destructor can shut down a connection whose serve function is still
        // blocked in recv or send.
        client_ = fd;
        serve_(fd);
        client_ = -1;
        close(fd);
      }
    });
  }
  ~ScriptedRemote() {
    stop_ = true;
    // A connection still served ends with the remote.
    if (const int fd = client_; fd >= 0) shutdown(fd, SHUT_RDWR);
    // stop_ is set first; shutting down the listening socket then makes a pending accept fail, so
    // the thread returns and join can finish.
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    thread_.join();
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  Serve serve_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> client_{-1};
  std::thread thread_;
};

// A minimal RFC 2217 server: agrees to the serial port option and answers
// each setting with `answer(command, value)`, until the client goes.
void ServeRfc2217(int fd, const std::function<std::uint8_t(std::uint8_t, std::uint8_t)>& answer) {
  // Bytes received but not yet parsed; a subnegotiation split across recv calls stays here until
  // its IAC SE arrives.
  std::vector<std::uint8_t> in;
  std::uint8_t b[512];
  for (;;) {
    const ssize_t n = recv(fd, b, sizeof b, 0);
    if (n <= 0) return;
    in.insert(in.end(), b, b + n);
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    // At least three bytes are needed to tell an IAC WILL 44 offer from the start of a
    // subnegotiation; a shorter tail waits for the next recv.
    while (i + 2 < in.size()) {
      // The client's offer of the COM-PORT option is answered with IAC DO 44, accepting it; any
      // other byte is skipped one at a time.
      if (in[i] == kIac && in[i + 1] == kWill && in[i + 2] == 44) {
        out.insert(out.end(), {kIac, kDo, 44});
        i += 3;
      } else if (in[i] == kIac && in[i + 1] == kSb) {
        std::size_t end = i + 2;
        while (end + 1 < in.size() && !(in[end] == kIac && in[end + 1] == kSe)) ++end;
        // No IAC SE yet: parsing stops and the partial subnegotiation from i stays in `in`.
        if (end + 1 >= in.size()) break;  // the rest comes later
        // in[i + 2] is the option byte, in[i + 3] the RFC 2217 command, and the bytes up to IAC SE
        // its value.
        const std::uint8_t command = in[i + 3];
        std::vector<std::uint8_t> value(in.begin() + static_cast<long>(i) + 4,
                                        in.begin() + static_cast<long>(end));
        // Only the last value byte goes through `answer`, so a one-byte setting such as parity can
        // be refused by replacing it; longer values keep their other bytes as sent.
        if (!value.empty()) value.back() = answer(command, value.back());
        // The reply echoes the value under command + 100, the RFC 2217 server code for that
        // command; for example SET-PARITY (3) is answered as 103.
        out.insert(out.end(), {kIac, kSb, 44, static_cast<std::uint8_t>(command + 100)});
        out.insert(out.end(), value.begin(), value.end());
        out.insert(out.end(), {kIac, kSe});
        i = end + 2;
      } else {
        ++i;
      }
    }
    // Drops what was parsed; the unparsed tail stays for the next recv.
    in.erase(in.begin(), in.begin() + static_cast<long>(i));
    // MSG_NOSIGNAL keeps a send to a client that has gone from raising SIGPIPE in the test
    // process.
    if (!out.empty()) send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }
}

class NetworkPortTest : public ::testing::Test {
 protected:
  std::string url;
  // The port gets its address through this callback, which returns whatever `url` holds when
  // called; each test sets `url` to its remote before opening.
  NetworkSerialPort port{[this](const std::string&) { return url; }};

  // Opens with the settings ComLink makes for a 115200 8E1 unit.
  bool OpenEven() {
    if (!port.Open()) return false;
    port.BeginUpdate();
    port.SetBaudRate(115200);
    port.SetDataBits(8);
    port.SetStopBits(1);
    port.SetParity(SerialParity::Even);
    port.EndUpdate();
    // The settings go between BeginUpdate and EndUpdate, and success is judged by an empty
    // LastError rather than by a return value.
    return port.LastError().empty();
  }
};

TEST_F(NetworkPortTest, AcknowledgedSettingsOpenCleanly) {
  ScriptedRemote remote(
      [](int fd) { ServeRfc2217(fd, [](std::uint8_t, std::uint8_t v) { return v; }); });
  url = remote.Url();
  EXPECT_TRUE(OpenEven()) << port.LastError();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.DeviceIdentity(), url);
}

// "an export that refuses the parity": the remote keeps no parity.
TEST_F(NetworkPortTest, ARefusedParityIsNamed) {
  ScriptedRemote remote([](int fd) {
    ServeRfc2217(fd, [](std::uint8_t command, std::uint8_t v) {
      // Every SET-PARITY answer becomes 1 (NONE), so the requested Even comes back refused; other
      // settings are echoed unchanged.
      return command == 3 ? std::uint8_t{1} : v;  // SET-PARITY answered NONE
    });
  });
  url = remote.Url();
  EXPECT_FALSE(OpenEven());
  EXPECT_NE(port.LastError().find(url + ": the remote port refused parity even (it keeps none)"),
            std::string::npos)
      << port.LastError();
  // The refusal is also recorded as a mode error among the errors the port collects.
  EXPECT_TRUE(port.TakeErrors().mode);
}

// Remotes that never finish: each open ends within the port's time-outs.
TEST_F(NetworkPortTest, MisbehavingRemotesEndWithinTheTimeOuts) {
  struct Case {
    const char* name;
    ScriptedRemote::Serve serve;
    const char* reason;
  };
  // Each case pairs a remote behaviour with a fragment the error text must hold; an empty reason
  // matches any text, since find of an empty string returns 0.
  const Case cases[] = {
      {"silent",
       [](int fd) {
         std::uint8_t b[64];
         while (recv(fd, b, sizeof b, 0) > 0) {
         }
       },
       "does not take RFC 2217"},
      {"closes at once", [](int) {}, "connection"},
      {"closes once it agreed",
       [](int fd) {
         std::uint8_t b[64];
         if (recv(fd, b, sizeof b, 0) <= 0) return;
         const std::uint8_t agree[] = {kIac, kDo, 44, kIac, kWill, 44};
         send(fd, agree, sizeof agree, MSG_NOSIGNAL);
       },
       "connection"},
      {"garbage",
       [](int fd) {
         // Holds no IAC SE byte pair, so the subnegotiation it opens never ends; it is sent 200
         // times or until the client goes.
         const std::uint8_t junk[] = {kIac, kSb, 44, 0xFF, 0x00, kIac, 0x01, kIac, kIac, 0};
         for (int i = 0; i < 200; ++i)
           if (send(fd, junk, sizeof junk, MSG_NOSIGNAL) <= 0) return;
       },
       ""},
      {"endless negotiation",
       [](int fd) {
         // Offers and withdraws options forever, never the serial port one.
         const std::uint8_t churn[] = {kIac, kWill, 1, kIac, 252, 1, kIac, kDo, 3, kIac, 254, 3};
         std::uint8_t b[512];
         for (;;) {
           if (send(fd, churn, sizeof churn, MSG_NOSIGNAL) <= 0) return;
           // MSG_DONTWAIT keeps the loop sending without blocking; a zero return means the client
           // closed, which ends the case.
           if (recv(fd, b, sizeof b, MSG_DONTWAIT) == 0) return;
         }
       },
       "does not take RFC 2217"},
      {"NUL flood",
       [](int fd) {
         // Plain zero bytes with no telnet command at all, sent until a send fails.
         const std::vector<std::uint8_t> nuls(4096, 0);
         while (send(fd, nuls.data(), nuls.size(), MSG_NOSIGNAL) > 0) {
         }
       },
       "does not take RFC 2217"},
      {"acknowledges nothing",
       [](int fd) { ServeRfc2217(fd, [](std::uint8_t, std::uint8_t v) { return v; }); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRemote remote(c.serve);
    url = remote.Url();
    const auto start = std::chrono::steady_clock::now();
    const bool opened = OpenEven();
    const auto took = std::chrono::steady_clock::now() - start;
    // The bound is the connect time-out plus three answer time-outs plus 500 ms of slack; no
    // misbehaving remote may hold the open longer.
    EXPECT_LT(took, std::chrono::milliseconds(NetworkSerialPort::kConnectMs +
                                              3 * NetworkSerialPort::kAnswerMs + 500));
    // This remote runs the echoing server, so the open must succeed; that shows the other failures
    // come from their remotes.
    if (std::string(c.name) == "acknowledges nothing") {
      EXPECT_TRUE(opened) << port.LastError();  // the well-behaved control
    } else {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(port.Connected());
      EXPECT_NE(port.LastError().find(c.reason), std::string::npos) << port.LastError();
      std::uint8_t b[8];
      // After a failed open, Read returns 0: nothing the remote sent is delivered as serial data.
      EXPECT_EQ(port.Read(b, 8), 0);  // nothing of the garbage passes for data
    }
    // The same port object is reused with a fresh remote in the next case.
    port.Close();
  }
}

TEST(SerialUrl, ParsesAddressesAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    SerialUrl::Kind kind;
    const char* host;
    int port;
    const char* why;
  };
  // Bracketed IPv6 hosts come back without brackets; the port must be all digits from 1 to 65535,
  // and only the rfc2217 and socket schemes are taken.
  const Case cases[] = {
      {"rfc2217://lab7:7001", true, SerialUrl::Kind::Rfc2217, "lab7", 7001, ""},
      {"socket://10.0.0.5:4001", true, SerialUrl::Kind::Socket, "10.0.0.5", 4001, ""},
      {"rfc2217://[::1]:7001", true, SerialUrl::Kind::Rfc2217, "::1", 7001, ""},
      {"rfc2217://lab7", false, {}, "", 0, "no port after the host"},
      {"rfc2217://:7001", false, {}, "", 0, "no host"},
      {"rfc2217://lab7:0", false, {}, "", 0, "the port is not a number from 1 to 65535"},
      {"rfc2217://lab7:70000", false, {}, "", 0, "the port is not a number from 1 to 65535"},
      {"rfc2217://lab7:7x", false, {}, "", 0, "the port is not a number from 1 to 65535"},
      {"rfc2217://la b:7001", false, {}, "", 0, "the host name has a character"},
      {"rfc2217://[::1:7001", false, {}, "", 0, "no closing bracket"},
      {"telnet://lab7:23", false, {}, "", 0, "not rfc2217://HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const auto url = ParseSerialUrl(c.text, why);
    ASSERT_EQ(url.has_value(), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(url->kind, c.kind);
      EXPECT_EQ(url->host, c.host);
      EXPECT_EQ(url->port, c.port);
    } else {
      // Failures are matched by a fragment of the reason ParseSerialUrl writes into `why`.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace ks
