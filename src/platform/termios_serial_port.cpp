/*
 * Drives a local serial device through termios. Open resolves the name to a device path, opens it
 * non-blocking and takes exclusive use with flock and TIOCEXCL. It then records an identity,
 * applies the settings and flushes both queues. Reads go through Drain, which pulls everything
 * available and decodes the PARMRK marking into a byte queue and error flags. The kernel's line
 * counters add framing, parity, overrun and break flags, and TakeErrors hands out the collected
 * flags and clears them. Each setter stores its value and applies all the settings again, or
 * leaves that to EndUpdate while an update is open.
 */
#include "platform/termios_serial_port.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace ks {

TermiosSerialPort::TermiosSerialPort(Resolver resolver) : resolver_(std::move(resolver)) {}

TermiosSerialPort::~TermiosSerialPort() {
  Close();
}

void TermiosSerialPort::SetPortName(const std::string& name) {
  name_ = name;
}

std::string TermiosSerialPort::DisplayName() const {
  // The device is shown in brackets only when the resolver gives one that differs from the name.
  const std::string dev = resolver_ ? resolver_(name_) : std::string();
  if (dev.empty() || dev == name_) return name_;
  return name_ + " (" + dev + ")";
}

bool TermiosSerialPort::Open() {
  Close();
  last_error_.clear();
  // The name is resolved again on every Open, so a new mapping takes effect on the next open.
  device_ = resolver_ ? resolver_(name_) : std::string();
  if (device_.empty()) {
    last_error_ = "no device is known for " + name_;
    return false;
  }
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps the open
  // from waiting for the line and makes every later read and write return at once.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    last_error_ = device_ + ": " + std::strerror(errno);
    return false;
  }
  if (!::isatty(fd)) {
    last_error_ = device_ + ": not a serial device";
    ::close(fd);
    return false;
  }
  // One program at a time: another holder of the line makes the open fail.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    last_error_ = device_ + ": in use by another program";
    ::close(fd);
    return false;
  }
  // fd_ is set only once exclusive use is held. Close clears TIOCEXCL again with TIOCNXCL.
  fd_ = fd;
  struct stat st {};
  identity_.clear();
  // Written as device:inode:seconds.nanoseconds of the change time; left empty when fstat fails.
  if (::fstat(fd, &st) == 0)
    identity_ = std::to_string(st.st_rdev) + ":" + std::to_string(st.st_ino) + ":" +
                std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  // A half-read PARMRK escape and any flags from an earlier connection are dropped.
  queue_.clear();
  mark_state_ = 0;
  errors_ = {};
  if (!ApplySettings()) {  // says why in last_error_
    Close();
    return false;
  }
  // The flush discards bytes left over from before the settings. PollCounters then only takes a
  // baseline, since Close cleared counters_ok_, so earlier counts raise no flags.
  tcflush(fd_, TCIOFLUSH);
  PollCounters();
  errors_ = {};
  return true;
}

void TermiosSerialPort::Close() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
  queue_.clear();
  // The next PollCounters then takes a fresh baseline instead of comparing against a closed line's
  // counts.
  counters_ok_ = false;
}

std::string TermiosSerialPort::TakeNotice() {
  std::string n;
  n.swap(notice_);
  return n;
}

// While updates_ is above zero only dirty_ is set, so a run of setters is applied once. A failed
// apply shows up as the mode flag in TakeErrors, with the reason in LastError.
void TermiosSerialPort::Changed() {
  if (updates_ > 0) {
    dirty_ = true;
    return;
  }
  if (fd_ >= 0 && !ApplySettings()) errors_.mode = true;
}

void TermiosSerialPort::EndUpdate() {
  // An unmatched EndUpdate leaves the count at zero instead of going below it.
  if (updates_ > 0) --updates_;
  if (updates_ == 0 && dirty_) {
    dirty_ = false;
    if (fd_ >= 0 && !ApplySettings()) errors_.mode = true;
  }
}

void TermiosSerialPort::SetBaudRate(std::uint32_t baud) {
  // Setters do not check their values; ApplySettings maps them, so any value it does not know
  // falls back to a default there.
  baud_ = baud, Changed();
}
void TermiosSerialPort::SetDataBits(int bits) {
  data_bits_ = bits, Changed();
}
void TermiosSerialPort::SetStopBits(int bits) {
  stop_bits_ = bits, Changed();
}
void TermiosSerialPort::SetParity(SerialParity parity) {
  parity_ = parity, Changed();
}
void TermiosSerialPort::SetFlowControl(SerialFlow flow) {
  flow_ = flow, Changed();
}
void TermiosSerialPort::SetRtsHandshake(bool on) {
  rts_handshake_ = on, Changed();
}

namespace {

// Only these five rates are mapped. Any other rate gives 0, and ApplySettings then leaves the
// line's current rate in place.
speed_t SpeedOf(std::uint32_t baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

}  // namespace

namespace {

// The reverse mapping, used for messages; 0 marks a rate outside these five.
std::uint32_t BaudOf(speed_t s) {
  switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

// Slaves of the Unix 98 pseudo-terminals (majors 136..143) and the old BSD ones (3).
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

}  // namespace

// Compares the settings asked for with those read back. Every mismatch refuses, but only the first
// one's text is kept as the reason. Parity dropped on a pseudo-terminal is not refused, only
// reported in parity_dropped, and that flag is cleared when anything else was refused.
LineCheck CheckLineSettings(const termios& wanted, const termios& got, bool pseudo_terminal) {
  LineCheck c;
  auto refuse = [&c](std::string why) {
    if (c.accepted) c.reason = std::move(why);
    c.accepted = false;
  };
  if (cfgetospeed(&wanted) != cfgetospeed(&got)) {
    const std::uint32_t baud = BaudOf(cfgetospeed(&wanted));
    refuse(baud != 0 ? std::to_string(baud) + " baud not taken" : "line rate not taken");
  }
  // The message names only 7 or 8 because ApplySettings sets no other character size.
  if ((wanted.c_cflag & CSIZE) != (got.c_cflag & CSIZE))
    refuse(std::string((wanted.c_cflag & CSIZE) == CS7 ? "7" : "8") + " data bits not taken");
  if ((wanted.c_cflag & CSTOPB) != (got.c_cflag & CSTOPB))
    refuse(std::string((wanted.c_cflag & CSTOPB) != 0 ? "2" : "1") + " stop bits not taken");
  const bool want_parity = (wanted.c_cflag & PARENB) != 0;
  if (want_parity != ((got.c_cflag & PARENB) != 0)) {
    // Only parity that was asked for and then lost on a pseudo-terminal is tolerated; parity that
    // stays on when it was not wanted is always refused.
    if (want_parity && pseudo_terminal)
      c.parity_dropped = true;
    else
      refuse(want_parity ? "even parity not taken" : "parity cannot be switched off");
  }
  if (!c.accepted) c.parity_dropped = false;
  return c;
}

bool TermiosSerialPort::ApplySettings() {
  last_error_.clear();
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    last_error_ = device_ + ": settings cannot be read: " + std::strerror(errno);
    return false;
  }
  cfmakeraw(&t);
  // CLOCAL ignores the modem status lines and CREAD enables the receiver. The next line clears
  // size, stop bits, parity and hardware flow before the wanted ones are set.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  // Any data_bits_ other than 7 means 8, any stop_bits_ other than 2 means 1, and only Even turns
  // parity on.
  t.c_cflag |= data_bits_ == 7 ? CS7 : CS8;
  if (stop_bits_ == 2) t.c_cflag |= CSTOPB;
  if (parity_ == SerialParity::Even) t.c_cflag |= PARENB;
  if (flow_ == SerialFlow::Hardware) t.c_cflag |= CRTSCTS;
  // Breaks and parity errors arrive marked in the stream; a data byte 0xFF
  // arrives doubled.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF);
  // INPCK is set only with parity. Together with PARMRK and IGNPAR cleared, bytes with errors stay
  // in the stream, marked.
  t.c_iflag |= PARMRK | (parity_ == SerialParity::Even ? INPCK : 0);
  // With VMIN and VTIME both 0, read returns at once with whatever is there, possibly nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (const speed_t s = SpeedOf(baud_); s != 0) {
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }
  // The C library reads the settings back and answers EINVAL when the driver
  // dropped parity or the character size, even though the rest took effect;
  // what the line really holds decides, the same way at every call.
  if (tcsetattr(fd_, TCSANOW, &t) != 0 && errno != EINVAL) {
    last_error_ = device_ + ": settings refused: " + std::strerror(errno);
    return false;
  }
  termios got{};
  if (tcgetattr(fd_, &got) != 0) {
    last_error_ = device_ + ": settings cannot be read: " + std::strerror(errno);
    return false;
  }
  const LineCheck check = CheckLineSettings(t, got, IsPseudoTerminal(fd_));
  if (!check.accepted) {
    last_error_ = device_ + ": settings refused: " + check.reason;
    return false;
  }
  // noticed_ remembers each device path, so the notice is set once per device for this object's
  // lifetime, and TakeNotice hands it out once.
  if (check.parity_dropped && noticed_.insert(device_).second)
    notice_ =
        DisplayName() + " is a pseudo-terminal: it carries no parity, the bytes go without it.";
  // RTS stays asserted while the line is open: the unit reads it as "ready".
  int rts = TIOCM_RTS;
  // RTS is only raised here. When neither the handshake nor hardware flow is set, it is left as
  // the line has it.
  if (rts_handshake_ || flow_ == SerialFlow::Hardware) ::ioctl(fd_, TIOCMBIS, &rts);
  return true;
}

// A state machine over the PARMRK stream: state 0 is plain data, 1 follows a lone FF, and 2
// follows FF 00. The state lasts between reads, so an escape split across two reads is still
// decoded.
void TermiosSerialPort::Take(std::uint8_t byte) {
  // PARMRK escapes: FF FF = data FF; FF 00 00 = break; FF 00 x = x with a
  // parity or framing error.
  switch (mark_state_) {
    case 0:
      if (byte == 0xFF)
        mark_state_ = 1;
      else
        queue_.push_back(byte);
      return;
    case 1:
      if (byte == 0xFF) {
        queue_.push_back(0xFF);
        mark_state_ = 0;
      } else if (byte == 0x00) {
        mark_state_ = 2;
      } else {  // not an escape after all
        queue_.push_back(0xFF);
        queue_.push_back(byte);
        mark_state_ = 0;
      }
      return;
    // The third byte of FF 00 x. A zero is a break and goes to the OnBreak handler at once. Any
    // other byte is kept as data, and the parity flag is set for both parity and framing errors.
    default:
      mark_state_ = 0;
      if (byte == 0x00) {
        errors_.brk = true;
        if (on_break_) on_break_();
      } else {
        errors_.parity = true;
        queue_.push_back(byte);
      }
      return;
  }
}

void TermiosSerialPort::Drain() {
  if (fd_ < 0) return;
  std::uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) Take(buf[i]);
      // The queue is capped at 1 MiB (1048576 bytes): with 1048676 bytes queued, the oldest 100
      // are erased.
      if (queue_.size() > (1u << 20)) {  // nobody reads: keep the newest
        errors_.rx_overflow = true;
        queue_.erase(queue_.begin(),
                     queue_.begin() + static_cast<long>(queue_.size() - (1u << 20)));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN only means nothing more is there now. A read of 0 bytes also ends the loop without
    // setting a flag.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) errors_.io = true;
    return;
  }
}

int TermiosSerialPort::InputCount() {
  Drain();
  return static_cast<int>(queue_.size());
}

int TermiosSerialPort::OutputCount() {
  if (fd_ < 0) return 0;
  int n = 0;
  // TIOCOUTQ gives the bytes still waiting in the driver's output buffer; a failing ioctl reads as
  // empty.
  if (::ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

int TermiosSerialPort::Read(std::uint8_t* out, int n) {
  if (n <= 0) return 0;
  Drain();
  // Never waits: it returns what Drain made available, which may be 0 bytes.
  const int count = std::min(n, static_cast<int>(queue_.size()));
  std::copy_n(queue_.begin(), count, out);
  queue_.erase(queue_.begin(), queue_.begin() + count);
  return count;
}

int TermiosSerialPort::Write(const std::uint8_t* in, int n) {
  if (fd_ < 0) return 0;
  int done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd_, in + done, static_cast<std::size_t>(n - done));
    if (w > 0) {
      done += static_cast<int>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // On a full driver buffer it waits up to one second for room at each stall. Without room it
    // sets tx_full and returns the count written so far, so a write can be partial.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) > 0 && (p.revents & POLLOUT)) continue;
      errors_.tx_full = true;
      break;
    }
    // A write returning 0, or any other error, ends the loop with the io flag set.
    errors_.io = true;
    break;
  }
  return done;
}

bool TermiosSerialPort::WaitForInput(std::uint32_t ms) {
  if (fd_ < 0) return false;
  Drain();
  if (!queue_.empty()) return true;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Measured from a single start, so retries after EINTR and empty wake-ups do not stretch the
    // total wait past ms.
    const long elapsed =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= static_cast<long>(ms)) return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(ms - static_cast<std::uint32_t>(elapsed)));
    if (r < 0 && errno == EINTR) continue;
    // r == 0 is the timeout.
    if (r <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) {
      errors_.io = true;
      return false;
    }
    Drain();
    // The fd was readable but nothing was queued, since all the bytes read may have been escape
    // bytes or a break, so the wait goes on for the time that is left.
    if (!queue_.empty()) return true;
    if (p.revents & POLLHUP) {  // the other side is gone
      errors_.io = true;
      return false;
    }
  }
}

void TermiosSerialPort::PollCounters() {
  if (fd_ < 0) return;
  serial_icounter_struct c{};
  // When the driver cannot report counters, no flags come from them, and the next success only
  // takes a baseline.
  if (::ioctl(fd_, TIOCGICOUNT, &c) != 0) {
    counters_ok_ = false;
    return;
  }
  // Flags are raised only when a count changed since the last reading, so counts from before the
  // baseline never show up.
  if (counters_ok_) {
    if (c.frame != counters_.frame) errors_.framing = true;
    if (c.parity != counters_.parity) errors_.parity = true;
    if (c.overrun != counters_.overrun) errors_.overrun = true;
    if (c.buf_overrun != counters_.buf_overrun) errors_.rx_overflow = true;
    if (c.brk != counters_.brk) errors_.brk = true;
  }
  counters_ = {c.frame, c.parity, c.overrun, c.brk, c.buf_overrun};
  counters_ok_ = true;
}

SerialErrors TermiosSerialPort::TakeErrors() {
  // Drain runs first so that marks still waiting in the kernel buffer are counted before the flags
  // are handed out and cleared.
  Drain();
  PollCounters();
  SerialErrors e = errors_;
  errors_ = {};
  return e;
}

void TermiosSerialPort::SetBreak(bool on) {
  if (fd_ >= 0) ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

// Lists, as /dev paths, the entries of /sys/class/tty that have a device link. ttyS comes first,
// then ttyUSB, then ttyACM, then the rest. Within each group they sort by prefix and then by
// number, so ttyUSB10 follows ttyUSB2.
std::vector<std::string> EnumerateSerialDevices() {
  namespace fs = std::filesystem;
  struct Dev {
    int group;
    std::string prefix;
    long number;
    std::string path;
  };
  std::vector<Dev> found;
  // Because ec is passed, a missing /sys/class/tty gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
    const std::string name = entry.path().filename().string();
    if (!fs::exists(entry.path() / "device", ec)) continue;  // virtual consoles, ptys
    int group = 3;
    std::string prefix = name;
    while (!prefix.empty() && std::isdigit(static_cast<unsigned char>(prefix.back())))
      prefix.pop_back();
    // Names without a trailing number are skipped, so the suffix given to stol is always a
    // non-empty run of digits.
    if (prefix == name) continue;
    if (prefix == "ttyS") {
      // Legacy ports exist whether or not there is a UART behind them.
      std::ifstream type(entry.path() / "type");
      int t = 0;
      // A ttyS whose type reads as 0, or cannot be read, is skipped.
      if (!(type >> t) || t == 0) continue;
      group = 0;
    } else if (prefix == "ttyUSB") {
      group = 1;
    } else if (prefix == "ttyACM") {
      group = 2;
    }
    found.push_back({group, prefix, std::stol(name.substr(prefix.size())), "/dev/" + name});
  }
  std::sort(found.begin(), found.end(), [](const Dev& a, const Dev& b) {
    return std::tie(a.group, a.prefix, a.number) < std::tie(b.group, b.prefix, b.number);
  });
  std::vector<std::string> out;
  for (auto& d : found) out.push_back(std::move(d.path));
  return out;
}

}  // namespace ks
