/*
 * Turns termination signals into bytes on a non-blocking pipe. The handler writes each signal
 * number as one byte to the write end, which is kept in a global, and Take empties the read end.
 * The constructor installs the handler for the three signals and keeps the previous actions. The
 * destructor puts those actions back before it closes the pipe.
 */
#include "platform/termination_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ks {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// Global because a handler gets no object; -1 until a pipe exists.
volatile std::sig_atomic_t g_write_fd = -1;

extern "C" void OnTerminationSignal(int signal) {
  // errno is saved and restored so that the interrupted code never sees an error from this write.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a request; the byte may be dropped.
  [[maybe_unused]] const ssize_t n = ::write(g_write_fd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  int fds[2];
  // If the pipe fails, read_fd_ stays -1, Installed() stays false and no handler is installed.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  g_write_fd = fds[1];
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  installed_ = true;
  for (int i = 0; i < 3; ++i)
    if (sigaction(kSignals[i], &action, &previous_[i]) != 0) installed_ = false;
}

TerminationSignals::~TerminationSignals() {
  if (read_fd_ < 0) return;
  // The old handlers come back before the write end closes, so this handler is gone when the
  // descriptor closes.
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  ::close(g_write_fd);
  g_write_fd = -1;
  ::close(read_fd_);
}

int TerminationSignals::Take() {
  int last = 0;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(read_fd_, bytes, sizeof bytes);
    if (n > 0) {
      // Only the last byte read is kept: after SIGINT and then SIGTERM, Take returns SIGTERM's
      // number.
      last = bytes[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return last;
  }
}

}  // namespace ks
