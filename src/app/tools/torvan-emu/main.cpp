// torvan-emu: a second-generation simulator unit behind a pseudo-terminal.
//
//   torvan-emu [--memory 256K|512K] [--pace 57600|115200] [--link PATH]
//              [--dump FILE] [--fault FAULTS]
//
// Prints the path of the terminal the program should open, answers packets
// the way a unit on a serial line does (checksum echo, identification,
// commands, data) and, when it ends (SIGTERM, SIGINT, or the end of its
// standard input when that is a pipe), writes the unit memory to FILE and
// prints a one-line summary.
//
// FAULTS is a comma-separated list: refuse:K (refuse the checksum of the
// K-th packet), drop:K (send no answer to the K-th packet), silence:N (answer
// nothing after N packets).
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
#include "emu/torvan_b_core.hpp"
#include "emu/virtual_unit.hpp"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  std::uint32_t memory = 524288;
  std::uint32_t pace = 0;
  std::string link, dump;
  std::set<std::uint64_t> refuse, drop;
  std::uint64_t silence_after = 0;  // 0 = never
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "torvan-emu: %s\n"
               "usage: torvan-emu [--memory 256K|512K] [--pace 57600|115200] [--link PATH]\n"
               "                  [--dump FILE] [--fault refuse:K,drop:K,silence:N]\n",
               why);
  std::exit(2);
}

bool ParseNumber(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.size() > 12) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--memory") {
      if (v == "256K" || v == "256k") o.memory = 262144;
      else if (v == "512K" || v == "512k") o.memory = 524288;
      else Usage("--memory takes 256K or 512K");
    } else if (a == "--pace") {
      if (v == "57600") o.pace = 57600;
      else if (v == "115200") o.pace = 115200;
      else Usage("--pace takes 57600 or 115200");
    } else if (a == "--link") {
      o.link = v;
    } else if (a == "--dump") {
      o.dump = v;
    } else if (a == "--fault") {
      std::size_t start = 0;
      while (start < v.size()) {
        std::size_t end = v.find(',', start);
        if (end == std::string::npos) end = v.size();
        const std::string item = v.substr(start, end - start);
        const std::size_t colon = item.find(':');
        std::uint64_t n = 0;
        if (colon == std::string::npos || !ParseNumber(item.substr(colon + 1), n) || n == 0)
          Usage(("bad fault " + item).c_str());
        const std::string kind = item.substr(0, colon);
        if (kind == "refuse") o.refuse.insert(n);
        else if (kind == "drop") o.drop.insert(n);
        else if (kind == "silence") o.silence_after = n;
        else Usage(("bad fault " + item).c_str());
        start = end + 1;
      }
    } else {
      Usage(("unknown option " + a).c_str());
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

constexpr const char* kHelp =
    "usage: torvan-emu [--memory 256K|512K] [--pace 57600|115200] [--link PATH]\n"
    "                  [--dump FILE] [--fault FAULTS]\n"
    "A second-generation simulator unit behind a pseudo-terminal: prints the terminal's\n"
    "path, answers like a unit on a serial line, and at the end (SIGTERM, SIGINT, or the\n"
    "end of standard input when that is a pipe) prints a one-line summary.\n"
    "\n"
    "  --memory 256K|512K    unit memory (default 512K)\n"
    "  --pace 57600|115200   take as long per byte as a line of that rate\n"
    "  --link PATH           make PATH a symbolic link to the terminal\n"
    "  --dump FILE           write the unit memory to FILE at the end\n"
    "  --fault FAULTS        comma-separated list of refuse:K (refuse packet K's checksum),\n"
    "                        drop:K (no answer to packet K), silence:N (nothing after N)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit code: 0 ended normally, 1 no terminal or link, 2 wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (ks::AnswerHelpOrVersion(argc, argv, "torvan-emu", kHelp)) return 0;
  const Options opt = Parse(argc, argv);

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "torvan-emu: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string slave_path = ptsname(master);
  // Hold the terminal open ourselves so the program may open and close it as
  // often as it likes, and start it raw so nothing is echoed back.
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  if (!opt.link.empty()) {
    struct stat st{};
    if (lstat(opt.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(opt.link.c_str());
    if (symlink(slave_path.c_str(), opt.link.c_str()) != 0) {
      std::fprintf(stderr, "torvan-emu: cannot create %s: %s\n", opt.link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::printf("%s\n", slave_path.c_str());
  std::fflush(stdout);

  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct stat in_st{};
  const bool watch_stdin = fstat(0, &in_st) == 0 && S_ISFIFO(in_st.st_mode);

  ks::emu::TorvanBCore unit(opt.memory);
  // Time one byte occupies the line: 8E1 at 115200, 8N1 at 57600.
  const std::int64_t byte_ns = opt.pace == 0 ? 0 : (opt.pace == 115200 ? 11 : 10) * 1000000000LL / opt.pace;
  std::int64_t rx_line_free = 0, tx_line_free = 0, last_byte = 0;
  std::int64_t first_rx = -1, last_rx = -1;
  std::uint64_t received = 0, packets = 0, refused = 0;
  bool discarding = false;

  auto send = [&](const std::uint8_t* bytes, std::size_t n, std::int64_t ready) {
    for (std::size_t i = 0; i < n; ++i) {
      if (byte_ns != 0) {
        tx_line_free = std::max(tx_line_free, ready) + byte_ns;
        SleepUntil(tx_line_free);
      }
      if (write(master, bytes + i, 1) != 1) return;
    }
  };

  std::vector<std::uint8_t> buf(4096);
  while (!g_stop) {
    pollfd fds[2] = {{master, POLLIN, 0}, {watch_stdin ? 0 : -1, POLLIN, 0}};
    const int r = poll(fds, 2, unit.InPacket() || discarding ? 50 : 500);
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
      if (NowNs() - last_byte > 50'000'000LL) {
        unit.Abort();
        discarding = false;
      }
      continue;
    }
    const ssize_t n = read(master, buf.data(), buf.size());
    if (n <= 0) continue;
    const std::int64_t now = NowNs();
    last_byte = now;
    for (ssize_t i = 0; i < n && !g_stop; ++i) {
      if (byte_ns != 0) {
        rx_line_free = std::max(rx_line_free, now) + byte_ns;
        SleepUntil(rx_line_free);
      }
      ++received;
      last_rx = byte_ns != 0 ? rx_line_free : now;
      if (first_rx < 0) first_rx = last_rx;
      if (discarding) continue;
      if (opt.silence_after != 0 && packets >= opt.silence_after) continue;
      const std::uint8_t byte = buf[static_cast<std::size_t>(i)];
      if (!unit.InPacket() && byte > 64) {
        // No packet starts with this: ignore the line until it pauses.
        discarding = true;
        ++refused;
        continue;
      }
      const auto verdict = unit.Feed(byte);
      if (verdict == ks::emu::TorvanBCore::Verdict::More) continue;
      ++packets;
      if (opt.drop.count(packets) != 0) continue;
      const bool accepted =
          verdict == ks::emu::TorvanBCore::Verdict::Accepted && opt.refuse.count(packets) == 0;
      if (!accepted) ++refused;
      if (accepted && unit.ReplyPending()) {
        const auto reply = unit.TakeReply();
        send(reply.data(), reply.size(), last_rx);
      } else {
        const std::uint8_t answer = accepted ? byte : static_cast<std::uint8_t>(~byte);
        send(&answer, 1, last_rx);
      }
    }
  }

  if (!opt.dump.empty()) {
    const std::string tmp = opt.dump + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    const auto& mem = unit.Memory();
    if (f == nullptr || std::fwrite(mem.data(), 1, mem.size(), f) != mem.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), opt.dump.c_str()) != 0) {
      std::fprintf(stderr, "torvan-emu: cannot write %s: %s\n", opt.dump.c_str(), std::strerror(errno));
    }
  }
  const double seconds = first_rx < 0 ? 0.0 : static_cast<double>(last_rx - first_rx) / 1e9;
  char type[16] = "none", config[16] = "none";
  if (unit.EpromType() >= 0) std::snprintf(type, sizeof type, "0x%02X", unit.EpromType());
  if (unit.Configuration() >= 0) std::snprintf(config, sizeof config, "0x%02X", unit.Configuration());
  std::printf("eprom-type=%s configuration=%s reset=%s resets=%s bytes-received=%llu "
              "packets-refused=%llu seconds=%.3f\n",
              type, config, unit.ResetOn() ? "on" : "off", ks::emu::ResetChangesText(unit.ResetChanges()).c_str(),
              static_cast<unsigned long long>(received),
              static_cast<unsigned long long>(refused), seconds);
  std::fflush(stdout);
  if (!opt.link.empty()) unlink(opt.link.c_str());
  if (slave >= 0) close(slave);
  close(master);
  return 0;
}
