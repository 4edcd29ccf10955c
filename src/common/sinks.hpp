#pragma once

#include <string>
#include <string_view>

namespace ks {

// The one funnel to the log pane. Callers translate their text first.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void LogLine(std::string_view text, bool with_time = false, bool bold = false,
                       bool end_line = true) = 0;
};

// Last-resort stop of the program after an internal error (an address outside
// the buffer). The program shows the message in an error box and ends the
// process, so the call never returns there; a test handler records the message
// and returns, and the caller then leaves the buffer untouched.
class HaltHandler {
 public:
  virtual ~HaltHandler() = default;
  virtual void Halt(const std::string& message) = 0;
};

// The message boxes and cursor that core code may ask for.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Warning sound, then an error box with the caption as title. `log` false
  // keeps the box out of the operation log.
  virtual void ErrorBox(std::string_view caption, std::string_view text, bool log = true) = 0;
  // Hourglass cursor on (true) or back to the previous one (false).
  virtual void BusyCursor(bool on) { (void)on; }
};

// Sinks that drop everything, for code run without a window (tools, tests
// that do not care).
class NullLogSink final : public LogSink {
 public:
  void LogLine(std::string_view, bool, bool, bool) override {}
};
class NullMessageSink final : public MessageSink {
 public:
  void ErrorBox(std::string_view, std::string_view, bool) override {}
};

}  // namespace ks
