// torvan-emu: a second-generation simulator unit behind a pseudo-terminal.
//
//   torvan-emu [--memory 256K|512K] [--line 57600N|115200E|auto] [--pace]
//              [--link PATH] [--dump FILE] [--fault FAULTS]
//
// Prints the path of the terminal the program should open, answers packets
// the way a unit on a serial line does (checksum echo, identification,
// commands, data) and, when it ends (SIGTERM, SIGINT, or the end of its
// standard input when that is a pipe), writes the unit memory to FILE and
// prints a one-line summary.
//
// A real unit listens on one line: 57600 baud 8N1 or 115200 baud 8E1. What
// the host sends at another rate reaches it as noise and gets no answer. The
// rate the host set is read from the terminal's settings (a pseudo-terminal
// keeps the rate but not the parity, so the rate tells the two lines apart);
// `auto` answers on either. --pace holds every byte for the time its frame
// takes on the line the host set: 10 bits at 57600, 11 bits at 115200.
//
// FAULTS is a comma-separated list: refuse:K (refuse the checksum of the
// K-th packet; the packet is not carried out), drop:K (carry out the K-th
// packet but send no answer), silence:N (answer nothing after N packets).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/tool_help.hpp"
#include "emu/fault_plan.hpp"
#include "emu/serial_unit_line.hpp"
#include "emu/unit_summary.hpp"
#include "emu/virtual_unit.hpp"
#include "platform/posix_file_system.hpp"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

// The two lines a unit can listen on.
enum class Line { None, N57600, E115200 };

const char* LineName(Line l) {
  return l == Line::N57600 ? "57600N" : l == Line::E115200 ? "115200E" : "none";
}

struct Options {
  std::uint32_t memory = 524288;
  bool any_line = true;  // --line auto
  Line line = Line::None;
  bool pace = false;
  std::string link, dump;
  ks::emu::FaultPlan faults;
};

// Exit codes: 0 done, 1 no pseudo-terminal, 2 bad command line, 3 the link
// cannot be made.
constexpr int kExitNoTerminal = 1, kExitUsage = 2, kExitLink = 3;

const char kUsage[] =
    "usage: torvan-emu [--memory 256K|512K] [--line 57600N|115200E|auto] [--pace]\n"
    "                  [--link PATH] [--dump FILE] [--fault refuse:K,drop:K,silence:N]\n"
    "       torvan-emu --help | --version\n";

constexpr const char* kHelp =
    "usage: torvan-emu [--memory 256K|512K] [--line 57600N|115200E|auto] [--pace]\n"
    "                  [--link PATH] [--dump FILE] [--fault FAULTS]\n"
    "A TORVAN-B(L) simulator unit behind a pseudo-terminal: prints the terminal's\n"
    "path, answers like a unit on a serial line, and at the end (SIGTERM, SIGINT, or the\n"
    "end of standard input when that is a pipe) prints a one-line summary.\n"
    "\n"
    "  --memory 256K|512K  unit memory (default 512K)\n"
    "  --line LINE         the line the unit answers on: 57600N (57600 baud 8N1),\n"
    "                      115200E (115200 baud 8E1) or auto (either; the default)\n"
    "  --pace              hold every byte for its frame time on the line in use\n"
    "  --link PATH         make PATH a symbolic link to the terminal\n"
    "  --dump FILE         write the unit memory to FILE at the end\n"
    "  --fault FAULTS      comma-separated list of refuse:K (refuse packet K's checksum),\n"
    "                      drop:K (no answer to packet K), silence:N (nothing after N)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit code: 0 ended normally, 1 no pseudo-terminal, 2 wrong command line,\n"
    "3 the link cannot be made.\n";

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "torvan-emu: %s\n%s", why, kUsage);
  std::exit(kExitUsage);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pace") {
      o.pace = true;
      continue;
    }
    if (a != "--memory" && a != "--line" && a != "--link" && a != "--dump" && a != "--fault")
      Usage(("unknown option " + a).c_str());
    if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--memory") {
      if (v == "256K" || v == "256k")
        o.memory = 262144;
      else if (v == "512K" || v == "512k")
        o.memory = 524288;
      else
        Usage("--memory takes 256K or 512K");
    } else if (a == "--line") {
      o.any_line = v == "auto";
      if (v == "57600N")
        o.line = Line::N57600;
      else if (v == "115200E")
        o.line = Line::E115200;
      else if (v != "auto")
        Usage("--line takes 57600N, 115200E or auto");
    } else if (a == "--link") {
      o.link = v;
    } else if (a == "--dump") {
      o.dump = v;
    } else if (a == "--fault") {
      std::string error;
      if (!ks::emu::ParseFaultPlan(v, o.faults, error)) Usage(error.c_str());
    }
  }
  return o;
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

void SleepUntil(std::int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !g_stop) {
  }
}

// The line the host has set on the terminal. The master side reads the
// settings of the terminal the host opened.
Line HostLine(int master, speed_t& speed) {
  termios t{};
  speed = tcgetattr(master, &t) == 0 ? cfgetospeed(&t) : B0;
  return speed == B57600 ? Line::N57600 : speed == B115200 ? Line::E115200 : Line::None;
}

// Nanoseconds one frame takes: 8N1 at 57600, 8E1 at 115200; 10 bits at any
// other rate.
std::int64_t FrameNs(speed_t speed) {
  switch (speed) {
    case B57600: return 10 * 1000000000LL / 57600;
    case B115200: return 11 * 1000000000LL / 115200;
    case B9600: return 10 * 1000000000LL / 9600;
    case B19200: return 10 * 1000000000LL / 19200;
    case B38400: return 10 * 1000000000LL / 38400;
    default: return 0;
  }
}

// The pseudo-terminal the program opens as the unit's serial device. The
// tool holds its other end open itself so the program may open and close it
// as often as it likes; it starts raw so nothing is echoed back.
struct Terminal {
  int master = -1;
  int slave = -1;
  std::string path;
};

// 0, or the exit code of what failed (with its message on stderr).
int OpenTerminal(const Options& opt, Terminal& t) {
  t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
    std::fprintf(stderr, "torvan-emu: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return kExitNoTerminal;
  }
  t.path = ptsname(t.master);
  t.slave = open(t.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t.slave >= 0) {
    termios raw{};
    tcgetattr(t.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(t.slave, TCSANOW, &raw);
  }
  if (!opt.link.empty()) {
    struct stat st {};
    if (lstat(opt.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(opt.link.c_str());
    if (symlink(t.path.c_str(), opt.link.c_str()) != 0) {
      std::fprintf(stderr, "torvan-emu: cannot create %s: %s\n", opt.link.c_str(),
                   std::strerror(errno));
      return kExitLink;
    }
  }
  return 0;
}

// The unit on the line: what it receives, at the rate and pace of the line
// the host set, and what it answers.
class Session {
 public:
  Session(const Options& opt, int master)
      : opt_(opt), master_(master), unit_(opt.memory, opt.faults) {}

  // Until a signal, or the end of standard input when it is a pipe.
  void Serve(bool watch_stdin) {
    std::vector<std::uint8_t> buf(4096);
    while (!g_stop) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {watch_stdin ? 0 : -1, POLLIN, 0}};
      const int r = poll(fds, 2, unit_.InPacket() ? 50 : 500);
      if (r < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (watch_stdin && (fds[1].revents & (POLLIN | POLLHUP))) {
        char c;
        if (read(0, &c, 1) <= 0) break;
      }
      if (r == 0 || !(fds[0].revents & POLLIN)) {
        // A pause in the middle of a packet: the host gave up on it.
        if (NowNs() - last_byte_ > 50'000'000LL) unit_.Pause();
        continue;
      }
      const ssize_t n = read(master_, buf.data(), buf.size());
      if (n > 0) Receive(buf.data(), static_cast<std::size_t>(n));
    }
  }

  // The memory to `opt.dump` (replaced whole), then the summary line.
  void Report() const {
    if (!opt_.dump.empty()) WriteDump();
    const double seconds = first_rx_ < 0 ? 0.0 : static_cast<double>(last_rx_ - first_rx_) / 1e9;
    const ks::emu::TorvanBCore& core = unit_.Core();
    ks::emu::UnitSummary summary;
    summary.eprom_type = core.EpromType();
    summary.configuration = core.Configuration();
    summary.reset_on = core.ResetOn();
    summary.resets = core.ResetChanges();
    summary.line = LineName(answered_on_);
    summary.bytes_received = received_;
    summary.packets_refused = unit_.Refused();
    summary.repeats = unit_.Repeats();
    summary.wrong_rate = wrong_rate_;
    summary.seconds = seconds;
    summary.data_packets = core.DataPackets();
    std::printf("%s\n", ks::emu::FormatUnitSummary(summary).c_str());
    std::fflush(stdout);
  }

 private:
  void Receive(const std::uint8_t* bytes, std::size_t n) {
    const std::int64_t now = NowNs();
    last_byte_ = now;
    speed_t speed = B0;
    const Line line = HostLine(master_, speed);
    if (!opt_.any_line && line != opt_.line) {
      // Sent at a rate the unit does not listen on: noise to it.
      wrong_rate_ += n;
      unit_.Pause();
      return;
    }
    byte_ns_ = opt_.pace ? FrameNs(speed) : 0;
    for (std::size_t i = 0; i < n && !g_stop; ++i) {
      if (byte_ns_ != 0) {
        rx_line_free_ = std::max(rx_line_free_, now) + byte_ns_;
        SleepUntil(rx_line_free_);
      }
      ++received_;
      last_rx_ = byte_ns_ != 0 ? rx_line_free_ : now;
      if (first_rx_ < 0) first_rx_ = last_rx_;
      answer_.clear();
      if (unit_.Receive(bytes[i], answer_)) answered_on_ = line;
      if (!answer_.empty()) Send(answer_.data(), answer_.size(), last_rx_);
    }
  }

  void Send(const std::uint8_t* bytes, std::size_t n, std::int64_t ready) {
    for (std::size_t i = 0; i < n; ++i) {
      if (byte_ns_ != 0) {
        tx_line_free_ = std::max(tx_line_free_, ready) + byte_ns_;
        SleepUntil(tx_line_free_);
      }
      if (write(master_, bytes + i, 1) != 1) return;
    }
  }

  // Written as the program saves files: a temporary file of its own
  // beside FILE, renamed over it.
  void WriteDump() const {
    const auto& mem = unit_.Core().Memory();
    std::string why;
    if (!ks::WriteFileAsSaved(opt_.dump, mem.data(), mem.size(), why))
      std::fprintf(stderr, "torvan-emu: cannot write %s: %s\n", opt_.dump.c_str(), why.c_str());
  }

  const Options& opt_;
  int master_;
  ks::emu::SerialUnitLine unit_;
  std::int64_t byte_ns_ = 0;  // frame time on the line in use, when pacing
  std::int64_t rx_line_free_ = 0, tx_line_free_ = 0, last_byte_ = 0;
  std::int64_t first_rx_ = -1, last_rx_ = -1;
  std::uint64_t received_ = 0, wrong_rate_ = 0;
  Line answered_on_ = Line::None;
  std::vector<std::uint8_t> answer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (ks::AnswerHelpOrVersion(argc, argv, "torvan-emu", kHelp)) return 0;
  const Options opt = Parse(argc, argv);
  // The signals end the session (with its dump and summary) from the moment
  // the terminal is announced: a caller may stop the unit at once.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  Terminal terminal;
  if (const int rc = OpenTerminal(opt, terminal); rc != 0) return rc;
  std::printf("%s\n", terminal.path.c_str());
  std::fflush(stdout);
  struct stat in_st {};
  const bool watch_stdin = fstat(0, &in_st) == 0 && S_ISFIFO(in_st.st_mode);

  Session session(opt, terminal.master);
  session.Serve(watch_stdin);
  session.Report();
  if (!opt.link.empty()) unlink(opt.link.c_str());
  if (terminal.slave >= 0) close(terminal.slave);
  close(terminal.master);
  return 0;
}
