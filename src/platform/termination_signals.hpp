#pragma once

#include <csignal>

namespace ks {

// SIGTERM, SIGINT and SIGHUP as readable bytes: the handler only writes the
// signal number into a pipe (nothing else is safe in a handler), and the
// event loop watches the pipe's read end and closes the program from there.
// One object per process; the previous handlers come back when it ends.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe or a handler could not be set up.
  bool Installed() const { return installed_; }
  // Readable when a signal arrived.
  int Fd() const { return read_fd_; }
  // Reads what arrived: the last signal number, or 0 when nothing did.
  int Take();

 private:
  int read_fd_ = -1;
  bool installed_ = false;
  struct sigaction previous_[3] = {};
};

}  // namespace ks
