#pragma once

// torvan-emu as a child process: the first line it prints is its terminal;
// Stop() ends it with SIGTERM and returns its summary line.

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
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> all = {program};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = fdopen(out[0], "r");
    char line[256] = {};
    if (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) path_ = line;
    if (!path_.empty() && path_.back() == '\n') path_.pop_back();
  }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;
  ~EmulatorProcess() { Stop(); }

  std::string Stop() {
    if (pid_ < 0) return summary_;
    kill(pid_, SIGTERM);
    char line[512] = {};
    if (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) summary_ = line;
    waitpid(pid_, nullptr, 0);
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
    pid_ = -1;
    return summary_;
  }
  // The terminal the unit sits behind.
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string path_, summary_;
};

}  // namespace ks::test
