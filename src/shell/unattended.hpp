#pragma once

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

}  // namespace ks
