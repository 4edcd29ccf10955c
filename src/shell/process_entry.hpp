#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/view.hpp"

namespace ks {

// The inter-process steps of the program's entry, before any window exists.
// Every body here is what happens while the channels to other instances and
// to the companion are not plugged in: nothing, and nothing fails.
class EntryServices {
 public:
  virtual ~EntryServices() = default;
  // The message other instances use to reach this one; 0 when unavailable.
  virtual unsigned RegisterWindowMessage(std::string_view name) {
    (void)name;
    return 0;
  }
  // The semaphore whose existence tells the companion that this program runs.
  virtual void CreateRunningSemaphore(std::string_view name) { (void)name; }
  virtual void CloseRunningSemaphore() {}
  // This program's argument channel.
  virtual void CreateArgumentChannel() {}
  // Hands the command line to a running instance.
  virtual void ForwardCommandLine(const std::vector<std::string>& args) { (void)args; }
  // Creates the companion's semaphore and closes it again; true when it
  // already existed (the companion runs).
  virtual bool CompanionRunning(std::string_view semaphore) {
    (void)semaphore;
    return false;
  }
  virtual bool IsNtFamily() { return true; }
  // The single-instance guard: false in a second instance, which hands its
  // parameters to the first and must not show its window.
  virtual bool AcquireSingleInstance(const std::vector<std::string>& args) {
    (void)args;
    return true;
  }
};

inline constexpr const char* kSimMessageName = "SIM_MESSAGE_";
inline constexpr const char* kRunningSemaphore = "SimControlProgramForSimulators";
inline constexpr const char* kCompanionSemaphore = "ZelkorControlProgramForProgrammers";

// Runs the entry steps up to the creation of the main window: registers the
// message, creates the running semaphore and the argument channel, forwards
// a command line with parameters, and refuses to start (with the warning)
// while the companion runs on an NT-family system unless the first parameter
// is "IGNORE_ZELKOR" in any case. True when the main window is to be created.
bool RunProcessEntry(EntryServices& entry, const std::vector<std::string>& args, BoxRunner& boxes);

}  // namespace ks
