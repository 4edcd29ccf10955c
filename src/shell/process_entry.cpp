/*
 * Runs the entry steps in a fixed order and decides whether the main window may be created; the
 * running semaphore is created first, so the refusal path has to close it again.
 */
#include "shell/process_entry.hpp"

#include <cctype>

namespace ks {

bool RunProcessEntry(EntryServices& entry, const std::vector<std::string>& args, BoxRunner& boxes) {
  const unsigned message = entry.RegisterWindowMessage(kSimMessageName);
  entry.CreateRunningSemaphore(kRunningSemaphore);
  entry.CreateArgumentChannel();
  const bool nt = entry.IsNtFamily();

  bool suppress_warning = false;
  if (!args.empty()) {
    std::string first = args[0];
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first parameter is compared upper-cased, so the suppress word matches in any letter
    // case.
    suppress_warning = first == "IGNORE_ZELKOR";
    // Forwarded at every start with parameters, whether or not another
    // instance runs.
    if (message != 0) entry.ForwardCommandLine(args);
  }

  // CompanionRunning is evaluated first, so the companion probe runs on every start, not only on
  // NT-family systems.
  if (entry.CompanionRunning(kCompanionSemaphore) && nt && !suppress_warning) {
    boxes.MessageBox(BoxIcon::Warning, "",
                     "SIM\r\nWarning: Program detected ZELKOR - control program for programmers "
                     "is running.\r\nPlease close ZELKOR and then run KESTRO.",
                     BoxButtons::Ok);
    entry.CloseRunningSemaphore();
    return false;
  }
  return true;
}

}  // namespace ks
