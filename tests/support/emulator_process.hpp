#pragma once

// torvan-emu as a child process: the first line it prints is its terminal;
// Stop() ends it with SIGTERM and returns its summary line. Its standard
// input is a pipe only this process holds, so the unit also ends when this
// process dies without stopping it (a crashed test leaves no unit behind).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ks::test {

class EmulatorProcess {
 public:
  EmulatorProcess(const std::string& program, const std::vector<std::string>& args) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(in, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(in[0], 0);
      std::vector<std::string> all = {program};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    lifeline_ = in[1];
    out_ = fdopen(out[0], "r");
    char line[256] = {};
    if (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) path_ = line;
    if (!path_.empty() && path_.back() == '\n') path_.pop_back();
  }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;
  ~EmulatorProcess() { Stop(); }

  std::string Stop() {
    if (pid_ >= 0) {
      kill(pid_, SIGTERM);
      char line[512] = {};
      if (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) summary_ = line;
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
    if (lifeline_ >= 0) close(lifeline_);
    lifeline_ = -1;
    return summary_;
  }
  // The terminal the unit sits behind.
  const std::string& Path() const { return path_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int lifeline_ = -1;  // write end of the unit's standard input
  std::string path_, summary_;
};

}  // namespace ks::test
