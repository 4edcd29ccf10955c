#include "shell/log_model.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "headless_driver.hpp"

namespace ks::test {
namespace {

class RecordingPane final : public LogPaneView {
 public:
  void Append(std::string_view text, bool bold, bool first) override {
    appended.push_back({std::string(text), bold});
    firsts += first ? 1 : 0;
  }
  void Reload(const std::vector<LogRun>& runs) override {
    ++reloads;
    content.clear();
    for (const auto& r : runs) content += r.text;
  }
  std::vector<LogRun> appended;
  int firsts = 0, reloads = 0;
  std::string content;
};

struct LogFixture : ::testing::Test {
  FixedWallClock wall{MakeTime(2026, 1, 31, 9, 8, 7)};
  LogModel log{wall};
  RecordingPane pane;
  LogFixture() { log.SetView(&pane); }
};

TEST_F(LogFixture, TimeStampCutsTheTextTo233) {
  const std::string long_text(255, 'x');
  log.LogLine(long_text, true);
  EXPECT_EQ(log.Text(), "09:08:07 " + std::string(233, 'x') + "\r\n");
  // Without time the full 255 characters are kept; longer texts are cut to 255.
  log.LogLine(std::string(300, 'y'));
  EXPECT_EQ(log.Length(), 9 + 233 + 2 + 255 + 2);
}

// Translated texts are UTF-8: a cut never leaves half a character behind.
TEST_F(LogFixture, CutsKeepWholeCharacters) {
  const std::string u_umlaut = "\xC3\xBC", euro = "\xE2\x82\xAC";
  struct Case {
    std::string text;
    bool with_time;
    std::string kept;
  };
  const Case cases[] = {
      {std::string(232, 'a') + u_umlaut + "b", true, std::string(232, 'a')},
      {std::string(231, 'a') + u_umlaut + "b", true, std::string(231, 'a') + u_umlaut},
      {std::string(253, 'a') + euro, false, std::string(253, 'a')},
      {std::string(252, 'a') + euro + "b", false, std::string(252, 'a') + euro},
  };
  for (const auto& c : cases) {
    LogModel fresh{wall};
    fresh.LogLine(c.text, c.with_time);
    EXPECT_EQ(fresh.Text(), (c.with_time ? "09:08:07 " : "") + c.kept + "\r\n");
  }
}

TEST_F(LogFixture, PartialLinesContinueAndBoldRunsAreKept) {
  log.LogLine("Downloading ... ", false, false, false);
  log.LogLine("O.K.", false, true);
  log.LogLine("next");
  EXPECT_EQ(log.Text(), "Downloading ... O.K.\r\nnext\r\n");
  ASSERT_EQ(log.Runs().size(), 3u);
  EXPECT_FALSE(log.Runs()[0].bold);
  EXPECT_EQ(log.Runs()[1].text, "O.K.\r\n");
  EXPECT_TRUE(log.Runs()[1].bold);
  // Only the very first write is marked first; the pane got every piece.
  EXPECT_EQ(pane.firsts, 1);
  ASSERT_EQ(pane.appended.size(), 3u);
  EXPECT_EQ(pane.appended[0].text, "Downloading ... ");
}

TEST_F(LogFixture, TrimsAThirdAtALineBoundaryNearTheLimit) {
  // Lines of 98 characters + CR LF = 100; the 493rd write finds 49200
  // characters (not above the threshold), the 494th finds 49300.
  for (int i = 0; i < 493; ++i) {
    char head[8];
    std::snprintf(head, sizeof head, "%05d", i);
    log.LogLine(std::string(head) + std::string(93, '.'));
  }
  EXPECT_EQ(log.Length(), 49300u);
  EXPECT_EQ(pane.reloads, 0);
  log.LogLine("last");
  EXPECT_EQ(pane.reloads, 1);
  // 16666 characters cut line 166 after its 66th character; the rest of that
  // line goes too, so the text starts with line 167.
  const std::string text = log.Text();
  EXPECT_EQ(text.substr(0, 5), "00167");
  EXPECT_EQ(log.Length(), 49300u - 16700u + 6u);
  EXPECT_EQ(pane.content, text.substr(0, text.size() - 6));
  EXPECT_EQ(text.substr(text.size() - 6), "last\r\n");
}

TEST_F(LogFixture, TrimWithoutLineEndNearbyCutsOnlyTheThird) {
  // One huge partial line: no CR LF within 2048 characters after the cut.
  for (int i = 0; i < 200; ++i) log.LogLine(std::string(250, 'a'), false, false, false);
  log.LogLine("b", false, false, true);
  EXPECT_EQ(log.Length(), 50000u - 16666u + 3u);
}

TEST_F(LogFixture, MirrorsEveryLineToTheStream) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  log.SetMirror(f);
  log.LogLine("part ", false, false, false);
  log.LogLine("done", true);
  std::rewind(f);
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "part 09:08:07 done\n");
}

TEST(LogPadding, PadAndCentre) {
  EXPECT_EQ(LogModel::PadRight("ab", 5, '.'), "ab...");
  EXPECT_EQ(LogModel::PadLeft("ab", 5), "   ab");
  EXPECT_EQ(LogModel::Centre("ab", 7, '-'), "--ab---");
  EXPECT_EQ(LogModel::Centre("abcdef", 4), "abcdef");
}

}  // namespace
}  // namespace ks::test
