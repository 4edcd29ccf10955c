#pragma once

#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "texts/text_service.hpp"

namespace ks {

class ProgramWindow;
class ProgressCore;

// The services the program's parts share, which the program's main builds.
struct ProgramServices {
  const TextService& texts;
  Clock& clock;
  const Pump& pump;
  LogSink& log;
  MessageSink& messages;
  DialogService& dialogs;
  ProgressCore& progress;
  bool unattended = false;  // nobody answers dialogs: each is confirmed as it opened
  // Where lines go that a script starting the program must see even when
  // the log is not mirrored (standard error); may be null.
  LogSink* diagnostics = nullptr;
};

// What the program's main hands to the program.
struct ProgramParts {
  ProgramServices services;
  ProgramWindow& window;
  std::string program_dir;
  std::vector<std::string> args;  // the command line, without the program
  // Tests and scripts that run the program many times: the processor's
  // clock is not measured for the welcome block, and a download's result
  // is not held on the progress display for the eye.
  bool quick_start = false;
};

}  // namespace ks
