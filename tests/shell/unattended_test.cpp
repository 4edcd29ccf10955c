#include "shell/unattended.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "common/exit_codes.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

TEST(UnattendedAnswers, LogEveryBoxAndGoOnWithoutSaving) {
  test::RecordingLog log;
  UnattendedAnswers answers(log);
  EXPECT_EQ(answers.MessageBox(BoxIcon::Information, "Interupted", "Process stopped by user.",
                               BoxButtons::Ok),
            kIdOk);
  // A Yes/No/Cancel question is answered No, so the run goes on without saving; the CR LF in its
  // text is logged as two blanks.
  EXPECT_EQ(
      answers.MessageBox(BoxIcon::Question, "ZELKOR", "Save?\r\nNow", BoxButtons::YesNoCancel),
      kIdNo);
  MessageWindowRequest question;
  question.caption = "Simulator communication error";
  question.question = "Do you want to search simulator again?";
  question.yes_no = true;
  EXPECT_EQ(answers.Run(question), 0);
  MessageWindowRequest notice;
  notice.caption = "Continue";
  notice.message = "Line is wrong.";
  // A plain notice returns -1, while the yes/no request above returns 0 and is logged as No.
  EXPECT_EQ(answers.Run(notice), -1);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0].text, "[Interupted] Process stopped by user. -> OK");
  EXPECT_EQ(log.lines[1].text, "[ZELKOR] Save?  Now -> No");
  EXPECT_EQ(log.lines[2].text,
            "[Simulator communication error] Do you want to search simulator again? -> No");
  EXPECT_TRUE(log.lines[3].with_time);
}

TEST(UnattendedHalt, LogsTheTextAndEndsWithItsCode) {
  for (bool to_stderr : {false, true}) {
    test::RecordingLog log;
    // With a null stream nothing is echoed; with a temporary file, the echo is read back below.
    std::FILE* err = to_stderr ? std::tmpfile() : nullptr;
    std::vector<int> exits;
    UnattendedHalt halt(log, err, [&](int code) { exits.push_back(code); });
    // Here each run of line breaks, blank line included, becomes one blank, unlike the box text
    // above.
    halt.Halt("Buffer index out of range.\r\nRBUFFER 00100000\r\n\r\nProgram halted.");
    const std::string line = "Buffer index out of range. RBUFFER 00100000 Program halted.";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, line);
    EXPECT_EQ(exits, std::vector<int>{kExitHalted});
    EXPECT_NE(kExitHalted, 0);
    if (err != nullptr) {
      std::rewind(err);
      char buffer[200] = {};
      ASSERT_NE(std::fgets(buffer, sizeof buffer, err), nullptr);
      EXPECT_EQ(std::string(buffer), "kestrosim: " + line + "\n");
      std::fclose(err);
    }
  }
}

}  // namespace
}  // namespace ks
