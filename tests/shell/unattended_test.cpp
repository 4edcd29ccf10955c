#include "shell/unattended.hpp"

#include <gtest/gtest.h>

#include "support/recording_sinks.hpp"

namespace ks {
namespace {

TEST(UnattendedAnswers, LogEveryBoxAndGoOnWithoutSaving) {
  test::RecordingLog log;
  UnattendedAnswers answers(log);
  EXPECT_EQ(answers.MessageBox(BoxIcon::Information, "Interupted", "Process stopped by user.", BoxButtons::Ok),
            kIdOk);
  EXPECT_EQ(answers.MessageBox(BoxIcon::Question, "ZELKOR", "Save?\r\nNow", BoxButtons::YesNoCancel), kIdNo);
  MessageWindowRequest question;
  question.caption = "Simulator communication error";
  question.question = "Do you want to search simulator again?";
  question.yes_no = true;
  EXPECT_EQ(answers.Run(question), 0);
  MessageWindowRequest notice;
  notice.caption = "Continue";
  notice.message = "Line is wrong.";
  EXPECT_EQ(answers.Run(notice), -1);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0].text, "[Interupted] Process stopped by user. -> OK");
  EXPECT_EQ(log.lines[1].text, "[ZELKOR] Save?  Now -> No");
  EXPECT_EQ(log.lines[2].text, "[Simulator communication error] Do you want to search simulator again? -> No");
  EXPECT_TRUE(log.lines[3].with_time);
}

}  // namespace
}  // namespace ks
