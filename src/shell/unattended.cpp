/*
 * Answers the program's prompts when no one is at the keyboard: each box is logged as one line
 * with the answer given, OK for notices and No for questions. Halt logs its message as one line,
 * echoes it to err_ when that is set, and exits with kExitHalted through exit_.
 */
#include "shell/unattended.hpp"

#include "common/exit_codes.hpp"

namespace ks {
namespace {

// One line: line breaks become blanks, runs of them one blank.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool brk = c == '\r' || c == '\n';
    // Skips a break at the start or after a blank, so "a\r\nb" gives "a b".
    if (brk && (line.empty() || line.back() == ' ')) continue;
    line += brk ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

void UnattendedHalt::Halt(const std::string& message) {
  const std::string line = OneLine(message);
  log_.LogLine(line, true);
  if (err_ != nullptr) {
    std::fprintf(err_, "kestrosim: %s\n", line.c_str());
    std::fflush(err_);
  }
  exit_(kExitHalted);
}

void UnattendedAnswers::Note(std::string_view caption, std::string_view text,
                             std::string_view answer) {
  std::string line = "[";
  line += caption;
  line += "] ";
  // One log line per box: line breaks of the text become blanks.
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += " -> ";
  line += answer;
  log_.LogLine(line, true);
}

int UnattendedAnswers::MessageBox(BoxIcon, std::string_view caption, std::string_view text,
                                  BoxButtons buttons) {
  if (buttons == BoxButtons::Ok) {
    Note(caption, text, "OK");
    return kIdOk;
  }
  // Any box with other buttons is answered No.
  Note(caption, text, "No");
  return kIdNo;
}

int UnattendedAnswers::Run(const MessageWindowRequest& request) {
  std::string text = request.message;
  // The message and the question are joined by one blank; with no message, the question stands
  // alone.
  if (!request.question.empty()) text += (text.empty() ? "" : " ") + request.question;
  if (request.yes_no) {
    Note(request.caption, text, "No");
    return 0;
  }
  Note(request.caption, text, "OK");
  // -1 matches MessageWindow's result for OK.
  return -1;
}

}  // namespace ks
