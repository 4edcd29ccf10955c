/*
 * Serves a serial line over TCP, either as a raw socket or through the RFC 2217 serial port option
 * over telnet. Open resolves the port name to a URL, and Attempt connects, starts the protocol,
 * waits for the option, applies line settings and purges. Poll reads the socket in bounded batches
 * into Receive, which queues raw bytes or feeds libtelnet, whose callback Event fills queue_,
 * sends through send_ and records acknowledgments that WaitFor polls for. Read, InputCount and
 * TakeErrors poll first; setters apply at once unless an update batch is open.
 */
#include "platform/network_serial_port.hpp"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace ks {
namespace {

// RFC 2217: the serial port control option and its client commands; the
// server answers each with the command plus 100.
constexpr unsigned char kComPortOption = 44;
// Each server reply carries the command plus kServerOffset, e.g. the rate acknowledgment arrives
// as 101.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kNotifyLineState = 6;
constexpr std::uint8_t kSetLineStateMask = 10;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerOffset = 100;

constexpr std::uint8_t kParityNone = 1, kParityEven = 3;
constexpr std::uint8_t kControlBreakOn = 5, kControlBreakOff = 6;
constexpr std::uint8_t kControlRtsOn = 11, kControlRtsOff = 12;
constexpr std::uint8_t kControlFlowNone = 1, kControlFlowHardware = 3;
constexpr std::uint8_t kPurgeBoth = 3;
constexpr std::uint8_t kLineStateBreak = 0x10;

// What the client offers and accepts: binary both ways, no go-aheads, and
// the serial port option from our side.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {kComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Covers codes the remote may acknowledge even though only none and even are sent.
const char* ParityName(std::uint8_t code) {
  switch (code) {
    case 1: return "none";
    case 2: return "odd";
    case 3: return "even";
    case 4: return "mark";
    case 5: return "space";
    default: return "unknown";
  }
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(Resolver resolver) : resolver_(std::move(resolver)) {}

NetworkSerialPort::~NetworkSerialPort() {
  Close();
}

void NetworkSerialPort::SetPortName(const std::string& name) {
  // Another name means another device, so the old connection closes; the same name keeps it.
  if (name != name_) Close();
  name_ = name;
}

std::string NetworkSerialPort::DisplayName() const {
  const std::string device = resolver_ ? resolver_(name_) : std::string();
  if (device.empty() || device == name_) return name_;
  return name_ + " (" + device + ")";
}

std::string NetworkSerialPort::TakeNotice() {
  return std::exchange(notice_, std::string());
}

void NetworkSerialPort::StartProtocol(SerialUrl::Kind kind,
                                      std::function<void(const char*, std::size_t)> send) {
  // The acknowledgment flags are cleared so answers from an earlier connection cannot satisfy a
  // wait on this one.
  StopProtocol();
  kind_ = kind;
  send_ = std::move(send);
  broken_ = false;
  queue_.clear();
  errors_ = {};
  com_port_ = com_port_refused_ = false;
  ack_baud_.reset();
  ack_data_ = ack_parity_ = ack_stop_ = std::nullopt;
  ack_purge_ = false;
  // A raw socket needs no protocol state: Receive queues its bytes directly.
  if (kind_ != SerialUrl::Kind::Rfc2217) return;
  telnet_ = telnet_init(kOptions, &NetworkSerialPort::OnEvent, 0, this);
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, kComPortOption);
}

void NetworkSerialPort::StopProtocol() {
  if (telnet_ != nullptr) telnet_free(telnet_);
  telnet_ = nullptr;
}

bool NetworkSerialPort::Open() {
  Close();
  last_error_.clear();
  // Resolved on every Open, so a changed mapping applies to the next connection.
  device_ = resolver_ ? resolver_(name_) : std::string();
  std::string why;
  const std::optional<SerialUrl> url = ParseSerialUrl(device_, why);
  if (!url) {
    last_error_ = device_.empty() ? "no device for " + name_ : device_ + ": " + why;
    return false;
  }
  // A remote that still serves the connection before ours (closed a moment
  // ago) takes no second one and drops ours: it is tried again while the
  // connection time lasts.
  const std::int64_t give_up = NowMs() + kConnectMs;
  // Only a drop (dropped_, set by Send or Poll) is retried, every 50 ms until give_up; a refused
  // connect, missing option or timeout returns at once.
  while (!Attempt(*url)) {
    if (!dropped_ || NowMs() >= give_up) {
      queue_.clear();  // nothing a remote said while it failed is data
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  queue_.clear();
  // Every connection is a new one to the program, whichever line it reaches:
  // numbered across all network lines of the process.
  static std::atomic<std::uint64_t> connections{0};
  // Taken from a process-wide counter, so a reopen never reuses a number.
  if (fd_ >= 0) connection_ = ++connections;
  return fd_ >= 0;
}

bool NetworkSerialPort::Attempt(const SerialUrl& url) {
  dropped_ = false;
  errors_ = {};
  last_error_.clear();
  if (!Connect(url)) return false;
  // Routes libtelnet's output through Send on this socket.
  StartProtocol(url.kind, [this](const char* bytes, std::size_t n) { Send(bytes, n); });
  if (url.kind == SerialUrl::Kind::Rfc2217) {
    // The remote must take the serial port option before it can be set up.
    WaitFor([this] { return com_port_ || com_port_refused_; }, kAnswerMs);
    if (!com_port_) {
      // fd_ < 0 means Fail already ran, and its message is kept.
      if (fd_ >= 0) Fail("the remote does not take RFC 2217 serial port control");
      return false;
    }
    // Breaks on the remote line are reported to us.
    const std::uint8_t mask = kLineStateBreak;
    ComPort(kSetLineStateMask, &mask, 1);
  }
  // Makes ApplySettings send the current settings on every new connection.
  dirty_ = true;
  if (!ApplySettings()) return false;
  if (kind_ == SerialUrl::Kind::Rfc2217) {
    const std::uint8_t both = kPurgeBoth;
    ack_purge_ = false;
    ComPort(kPurgeData, &both, 1);
    if (!WaitFor([this] { return ack_purge_; }, kAnswerMs)) {
      if (fd_ >= 0) Fail("the remote did not answer the purge");
      return false;
    }
  }
  // A refusal recorded by ApplySettings does not fail the attempt; only a closed socket does.
  return fd_ >= 0;
}

bool NetworkSerialPort::Connect(const SerialUrl& url) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(url.port);
  if (const int rc = getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    last_error_ = device_ + ": " + url.host + ": " + gai_strerror(rc);
    return false;
  }
  std::string why = "no address";
  // Each address is tried in turn; why keeps the last failure, which last_error_ reports if none
  // connects.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    // Nonblocking connect: wait up to kConnectMs, then SO_ERROR gives the outcome, copied into
    // errno for the shared failure branch.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = poll(&p, 1, kConnectMs);
      if (rc == 0) {
        why = "no answer within " + std::to_string(kConnectMs) + " ms";
        close(fd);
        continue;
      }
      int error = 0;
      socklen_t len = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      rc = error == 0 ? 0 : -1;
      errno = error;
    }
    if (rc != 0) {
      why = std::strerror(errno);
      close(fd);
      continue;
    }
    const int one = 1;
    // Small writes such as one command go out without being held back.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    break;
  }
  freeaddrinfo(found);
  if (fd_ < 0) last_error_ = device_ + ": " + why;
  return fd_ >= 0;
}

void NetworkSerialPort::Close() {
  StopProtocol();
  send_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  queue_.clear();
}

// Called also from inside libtelnet's callbacks: the telnet state is freed
// only where libtelnet is not running (Close, StartProtocol).
void NetworkSerialPort::Fail(const std::string& why) {
  // A message already starting with device_ is kept; otherwise it is prefixed once.
  if (!why.empty()) last_error_ = why.rfind(device_, 0) == 0 ? why : device_ + ": " + why;
  errors_.io = true;
  // broken_ makes Receive drop every later byte until StartProtocol clears it.
  broken_ = true;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void NetworkSerialPort::Send(const char* bytes, std::size_t n) {
  while (n > 0 && fd_ >= 0) {
    // A closed peer then gives an error instead of SIGPIPE.
    const ssize_t sent = send(fd_, bytes, n, MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      n -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // A full send buffer gets kAnswerMs to drain; failing that, the connection ends without being
    // marked dropped, so Open does not retry.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, kAnswerMs) > 0) continue;
      Fail("the remote takes no more data");
      return;
    }
    // Any other error or zero return counts as a drop, which Open may retry.
    dropped_ = true;
    Fail(std::string("connection lost: ") + std::strerror(errno));
    return;
  }
}

void NetworkSerialPort::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<NetworkSerialPort*>(self)->Event(*event);
}

void NetworkSerialPort::Event(telnet_event_t& e) {
  switch (e.type) {
    case TELNET_EV_DATA:
      queue_.insert(queue_.end(), reinterpret_cast<const std::uint8_t*>(e.data.buffer),
                    reinterpret_cast<const std::uint8_t*>(e.data.buffer) + e.data.size);
      break;
    case TELNET_EV_SEND:
      if (send_) send_(e.data.buffer, e.data.size);
      break;
    case TELNET_EV_DO:
      if (e.neg.telopt == kComPortOption) com_port_ = true;
      break;
    case TELNET_EV_DONT:
      if (e.neg.telopt == kComPortOption) com_port_refused_ = true;
      break;
    case TELNET_EV_SUBNEGOTIATION: {
      // b[0] is the reply code, n the payload length after it.
      if (e.sub.telopt != kComPortOption || e.sub.size < 1) break;
      const auto* b = reinterpret_cast<const std::uint8_t*>(e.sub.buffer);
      const std::uint8_t command = b[0];
      const std::size_t n = e.sub.size - 1;
      // The rate arrives big-endian, e.g. 00 01 C2 00 is 115200.
      if (command == kServerOffset + kSetBaudRate && n >= 4)
        ack_baud_ = (std::uint32_t{b[1]} << 24) | (std::uint32_t{b[2]} << 16) |
                    (std::uint32_t{b[3]} << 8) | b[4];
      else if (command == kServerOffset + kSetDataSize && n >= 1)
        ack_data_ = b[1];
      else if (command == kServerOffset + kSetParity && n >= 1)
        ack_parity_ = b[1];
      else if (command == kServerOffset + kSetStopSize && n >= 1)
        ack_stop_ = b[1];
      else if (command == kServerOffset + kPurgeData)
        ack_purge_ = true;
      else if (command == kServerOffset + kNotifyLineState && n >= 1 &&
               (b[1] & kLineStateBreak) != 0) {
        // brk stays set until TakeErrors; on_break_ runs at once.
        errors_.brk = true;
        if (on_break_) on_break_();
      }
      break;
    }
    case TELNET_EV_ERROR:
      // The remote broke the protocol: nothing it sends can be trusted.
      Fail(std::string("telnet protocol error: ") + (e.error.msg ? e.error.msg : "?"));
      break;
    default: break;
  }
}

void NetworkSerialPort::Receive(const std::uint8_t* bytes, std::size_t n) {
  if (broken_) return;  // nothing after a broken protocol is believed
  if (kind_ == SerialUrl::Kind::Socket) {
    queue_.insert(queue_.end(), bytes, bytes + n);
    return;
  }
  // Event may run Fail during this call and close fd_.
  if (telnet_ != nullptr) telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), n);
}

bool NetworkSerialPort::Poll(int ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  const int rc = poll(&p, 1, std::max(ms, 0));
  // A timeout or interruption leaves the connection up; only other poll errors return false.
  if (rc <= 0) return rc == 0 || errno == EINTR;
  std::uint8_t buffer[4096];
  // A bounded helping per call: a remote that never stops sending (a flood,
  // an endless negotiation) must not keep the caller from its deadline.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      Receive(buffer, static_cast<std::size_t>(got));
      if (fd_ < 0) return false;  // the remote broke the protocol
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    dropped_ = true;
    // An orderly close and an error are both drops.
    Fail(got == 0 ? "the remote closed the connection"
                  : std::string("connection lost: ") + std::strerror(errno));
    return false;
  }
  return true;
}

bool NetworkSerialPort::WaitFor(const std::function<bool()>& done, int ms) {
  const std::int64_t end = NowMs() + ms;
  while (!done()) {
    const std::int64_t left = end - NowMs();
    // Waits in slices of at most 50 ms, rechecking done; at the deadline or a lost connection it
    // returns done(), so the last read still counts.
    if (left <= 0 || !Poll(static_cast<int>(std::min<std::int64_t>(left, 50)))) return done();
  }
  return true;
}

void NetworkSerialPort::ComPort(std::uint8_t command, const std::uint8_t* value, std::size_t n) {
  if (telnet_ == nullptr) return;
  char sub[8];
  sub[0] = static_cast<char>(command);
  // At most 7 payload bytes fit beside the command; the longest sent here is the 4-byte rate.
  std::memcpy(sub + 1, value, std::min<std::size_t>(n, sizeof sub - 1));
  telnet_subnegotiation(telnet_, kComPortOption, sub, 1 + std::min<std::size_t>(n, 7));
}

bool NetworkSerialPort::ApplySettings() {
  // Cleared first, so a failure below leaves nothing pending for EndUpdate.
  dirty_ = false;
  if (fd_ < 0) return false;
  if (kind_ == SerialUrl::Kind::Socket) {
    // The export's line is set where it is exported.
    if (noticed_.insert(device_).second)
      // Said once, at the first connection, before the scan has chosen a
      // rate: the export's own setting decides which of the unit's two lines
      // it can reach.
      notice_ = device_ +
                ": a raw socket carries no line settings; the export must set the unit's line "
                "(115200 8E1 or 57600 8N1)";
    return true;
  }
  // Big-endian, the inverse of Event's decoding: 57600 becomes 00 00 E1 00.
  const std::uint8_t baud[4] = {
      static_cast<std::uint8_t>(baud_ >> 24), static_cast<std::uint8_t>(baud_ >> 16),
      static_cast<std::uint8_t>(baud_ >> 8), static_cast<std::uint8_t>(baud_)};
  const std::uint8_t data = static_cast<std::uint8_t>(data_bits_);
  // Any parity other than even is sent as none.
  const std::uint8_t parity = parity_ == SerialParity::Even ? kParityEven : kParityNone;
  const std::uint8_t stop = static_cast<std::uint8_t>(stop_bits_);
  ack_baud_.reset();
  ack_data_ = ack_parity_ = ack_stop_ = std::nullopt;
  ComPort(kSetBaudRate, baud, 4);
  ComPort(kSetDataSize, &data, 1);
  ComPort(kSetParity, &parity, 1);
  ComPort(kSetStopSize, &stop, 1);
  // All four answers must arrive within kAnswerMs, or the connection is failed.
  if (!WaitFor([this] { return ack_baud_ && ack_data_ && ack_parity_ && ack_stop_; }, kAnswerMs)) {
    if (fd_ >= 0)
      Fail("the remote did not acknowledge the line settings within " + std::to_string(kAnswerMs) +
           " ms");
    return false;
  }
  std::string refused;
  // When several differ, the message names the last one checked.
  if (*ack_baud_ != baud_) refused = "rate " + std::to_string(baud_);
  if (*ack_data_ != data) refused = std::to_string(data) + " data bits";
  if (*ack_parity_ != parity)
    refused = std::string("parity ") + ParityName(parity) + " (it keeps " +
              ParityName(*ack_parity_) + ")";
  if (*ack_stop_ != stop) refused = std::to_string(stop) + " stop bits";
  // A refusal keeps the connection: it goes to last_error_ and errors_.mode.
  if (!refused.empty()) {
    last_error_ = device_ + ": the remote port refused " + refused;
    errors_.mode = true;
  }
  return true;
}

void NetworkSerialPort::EndUpdate() {
  // Extra EndUpdate calls do not take updates_ below zero.
  if (updates_ > 0) --updates_;
  // Changes made while updates_ is above zero go out together in one ApplySettings once it returns
  // to zero.
  if (updates_ == 0 && dirty_ && fd_ >= 0) {
    last_error_.clear();
    ApplySettings();
  }
}

void NetworkSerialPort::Changed() {
  dirty_ = true;
  if (updates_ == 0) EndUpdate();
}

// Without a connection only the value is stored; the next Attempt sends it.
void NetworkSerialPort::SetBaudRate(std::uint32_t baud) {
  baud_ = baud;
  Changed();
}
void NetworkSerialPort::SetDataBits(int bits) {
  data_bits_ = bits;
  Changed();
}
void NetworkSerialPort::SetStopBits(int bits) {
  stop_bits_ = bits;
  Changed();
}
void NetworkSerialPort::SetParity(SerialParity parity) {
  parity_ = parity;
  Changed();
}

// Modem lines are asked for but not waited on: a remote over a
// pseudo-terminal does not acknowledge them.
void NetworkSerialPort::SetFlowControl(SerialFlow flow) {
  // Like the next two setters, sends only over RFC 2217, since ComPort returns when there is no
  // telnet state.
  const std::uint8_t v = flow == SerialFlow::Hardware ? kControlFlowHardware : kControlFlowNone;
  ComPort(kSetControl, &v, 1);
}
void NetworkSerialPort::SetRtsHandshake(bool on) {
  const std::uint8_t v = on ? kControlRtsOn : kControlRtsOff;
  ComPort(kSetControl, &v, 1);
}
void NetworkSerialPort::SetBreak(bool on) {
  const std::uint8_t v = on ? kControlBreakOn : kControlBreakOff;
  ComPort(kSetControl, &v, 1);
}

int NetworkSerialPort::InputCount() {
  // Reads what has arrived before counting; the count is capped at 1 << 20 so it fits an int.
  Poll(0);
  return static_cast<int>(std::min<std::size_t>(queue_.size(), 1 << 20));
}

int NetworkSerialPort::Read(std::uint8_t* out, int n) {
  if (n <= 0) return 0;
  Poll(0);
  const int k = std::min(n, static_cast<int>(std::min<std::size_t>(queue_.size(), 1 << 20)));
  std::copy_n(queue_.begin(), k, out);
  queue_.erase(queue_.begin(), queue_.begin() + k);
  return k;
}

int NetworkSerialPort::Write(const std::uint8_t* in, int n) {
  if (fd_ < 0 || n <= 0) return 0;
  if (kind_ == SerialUrl::Kind::Socket)
    Send(reinterpret_cast<const char*>(in), static_cast<std::size_t>(n));
  else if (telnet_ != nullptr)
    telnet_send(telnet_, reinterpret_cast<const char*>(in), static_cast<std::size_t>(n));
  // Reports n unless the connection failed while sending.
  return fd_ >= 0 ? n : 0;
}

bool NetworkSerialPort::WaitForInput(std::uint32_t ms) {
  if (!queue_.empty()) return true;
  // The wait's result is unused; the queue is checked again instead.
  WaitFor([this] { return !queue_.empty(); }, static_cast<int>(ms));
  return !queue_.empty();
}

SerialErrors NetworkSerialPort::TakeErrors() {
  // Polling first includes breaks and failures carried by data already waiting; the errors are
  // cleared as they are taken.
  Poll(0);
  return std::exchange(errors_, SerialErrors{});
}

}  // namespace ks
