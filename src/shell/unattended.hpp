#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "common/sinks.hpp"
#include "shell/message_services.hpp"
#include "shell/view.hpp"

namespace ks {

// Answers for a run nobody watches (KESTROSIM_UNATTENDED, scripts, CI): every
// message box and message window is written to the log instead of being
// shown, and answered the way that lets the program go on without saving or
// asking again: OK, or No where there is a choice.
class UnattendedAnswers final : public BoxRunner, public MessageWindowRunner {
 public:
  explicit UnattendedAnswers(LogSink& log) : log_(log) {}

  int MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                 BoxButtons buttons) override;
  int Run(const MessageWindowRequest& request) override;

 private:
  void Note(std::string_view caption, std::string_view text, std::string_view answer);
  LogSink& log_;
};

// The halt of a run nobody watches: instead of an error box that waits for a
// click, the text goes to the log (and to `err` when given, for a log that
// nobody sees) and the program ends at once with kExitHalted.
class UnattendedHalt final : public HaltHandler {
 public:
  using Exit = std::function<void(int)>;
  UnattendedHalt(LogSink& log, std::FILE* err, Exit exit)
      : log_(log), err_(err), exit_(std::move(exit)) {}
  void Halt(const std::string& message) override;

 private:
  LogSink& log_;
  std::FILE* err_;
  Exit exit_;
};

}  // namespace ks
