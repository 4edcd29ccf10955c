/*
 * Drives MessageServices with a scripted message window, a box runner that always answers OK, and
 * a sound player that stamps each call with the fake clock's time. The fixture writes a picture
 * file and points the services at it. It also points them at an option integer that chooses how
 * event sounds are played. The tests cover the window's buttons and results, picture lookup, the
 * warning beep, the event melodies for each option, and logging by ErrorBox.
 */
#include "shell/message_services.hpp"

#include <gtest/gtest.h>

#include "headless_driver.hpp"
#include "shell/picture_file.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {
namespace {

// Records every request and returns answer, so a test picks the user's button before the call.
class ScriptedWindow final : public MessageWindowRunner {
 public:
  int Run(const MessageWindowRequest& r) override {
    requests.push_back(r);
    return answer;
  }
  int answer = -1;
  std::vector<MessageWindowRequest> requests;
};

class RecordingSound final : public SoundPlayer {
 public:
  explicit RecordingSound(FakeClock& clock) : clock_(clock) {}
  void Beep(int kind) override { Note("beep " + std::to_string(kind)); }
  void ToneOn(int hz) override { Note("on " + std::to_string(hz)); }
  void ToneOff() override { Note("off"); }
  std::vector<std::string> events;

 private:
  // The clock prefix lets the expected lists check how long each tone and each pause lasts.
  void Note(std::string s) { events.push_back("@" + std::to_string(clock_.Now()) + " " + s); }
  FakeClock& clock_;
};

class NoBoxes final : public BoxRunner {
 public:
  int MessageBox(BoxIcon, std::string_view caption, std::string_view text, BoxButtons) override {
    shown.push_back(std::string(caption) + "|" + std::string(text));
    return kIdOk;
  }
  std::vector<std::string> shown;
};

struct MessageFixture : ::testing::Test {
  TextService texts;
  FakeClock clock;
  Pump pump;
  ScriptedWindow window;
  NoBoxes boxes;
  RecordingSound sound{clock};
  // MessageServices reads this through the pointer passed to SetSoundOption, so a test changes the
  // sound option just by assigning it.
  int option = 0;
  MessageServices messages{texts, window, boxes, sound, clock, pump};
  TempFolder dir;
  MessageFixture() {
    messages.SetSoundOption(&option);
    // Each picture sits between quote lines. EMPTY has no lines between them, and the backslash-n
    // inside the STOP picture splits a line in two.
    WriteFile(dir / "kestro.tpf",
              "; pictures\r\n[STOP sign]\r\n\"\r\n  /--\\\r\n  "
              "|ab\\ncd|\r\n\"\r\n[EMPTY]\r\n\"\r\n\"\r\n");
    messages.SetPictureFile(dir.File("kestro.tpf"));
  }
};

TEST_F(MessageFixture, ButtonsAndResults) {
  // Without a question: only OK, and the result is -1 whatever the window says.
  window.answer = 1;
  EXPECT_EQ(messages.ShowMessageWindow("Caption", "Done.", "", ""), -1);
  EXPECT_FALSE(window.requests.back().yes_no);
  EXPECT_EQ(window.requests.back().ok, "OK");
  // With a question: Yes 1, No 0, Cancel (Escape) -1.
  for (int answer : {1, 0, -1}) {
    window.answer = answer;
    EXPECT_EQ(messages.ShowMessageWindow("Caption", "", "", "Go on?"), answer);
    EXPECT_TRUE(window.requests.back().yes_no);
    EXPECT_EQ(window.requests.back().yes, "&Yes");
  }
  window.answer = 1;
  EXPECT_EQ(messages.AskContinue("Overwrite?"), "Y");
  EXPECT_EQ(window.requests.back().caption, "Continue?");
  EXPECT_EQ(window.requests.back().question, "Overwrite?");
  window.answer = 0;
  EXPECT_EQ(messages.AskContinue("Overwrite?"), "N");
  EXPECT_EQ(messages.Inform("Saved."), "Y");
  EXPECT_EQ(window.requests.back().caption, "Continue");
  EXPECT_EQ(window.requests.back().message, "Saved.");
  EXPECT_TRUE(window.requests.back().question.empty());
}

TEST_F(MessageFixture, PicturesFromThePictureFile) {
  messages.ShowMessageWindow("c", "m", "stop", "");
  // Each shown line gets one leading space. The file's two-space line shows with three, and the
  // text after the backslash-n becomes its own line with one. The lowercase name still finds the
  // STOP sign section.
  EXPECT_EQ(window.requests.back().picture,
            (std::vector<std::string>{"   /--\\", "   |ab", " cd|"}));
  messages.ShowMessageWindow("c", "m", "NOSUCH", "");
  EXPECT_TRUE(window.requests.back().picture.empty());
  // A closed picture with no lines gives an empty list. An unclosed picture or a missing file
  // gives no picture at all.
  EXPECT_EQ(FindPicture("[EMPTY]\n\"\n\"\n", "empty"), std::vector<std::string>{});
  EXPECT_EQ(FindPicture("[OPEN]\n\"\nline\n", "OPEN"), std::nullopt);  // never closed
  EXPECT_EQ(ReadPicture(dir.File("none.tpf"), "STOP"), std::nullopt);
}

TEST_F(MessageFixture, WarningSoundUnlessUnderTheProgressWindow) {
  messages.ShowMessageWindow("c", "m", "", "");
  EXPECT_EQ(sound.events, (std::vector<std::string>{"@0 beep 2"}));
  EXPECT_FALSE(window.requests.back().under_progress);

  int pumped = 0;
  Pump counting{[](void* c) { ++*static_cast<int*>(c); }, &pumped};
  // An open progress window for a file operation makes the message window flagged as under
  // progress, and it then plays no warning beep.
  ProgressCore progress(texts, counting, boxes);
  progress.Pointers().file_operation = true;
  progress.OpenProgress();
  messages.SetProgress(&progress);
  sound.events.clear();
  messages.ShowMessageWindow("c", "m", "", "");
  EXPECT_TRUE(sound.events.empty());
  EXPECT_TRUE(window.requests.back().under_progress);
  progress.CloseProgress();
}

TEST_F(MessageFixture, EventSoundsByOption) {
  struct Case {
    std::uint8_t option;
    int kind;
    std::vector<std::string> events;
  };
  // Option 2 plays one tone: for kind 0 it is 1000 Hz from 55 to 105, so 50 ms. Option 1 plays
  // several tones, option 3 plays nothing, and kind 5 with option 0 gives no sound. Every melody
  // starts at 55 because the clock has already moved from 0 before the first tone.
  const Case cases[] = {
      {0, 3, {"@0 beep 3"}},
      {2, 0, {"@55 on 1000", "@105 off"}},
      {2, 3, {"@55 on 2000", "@75 off"}},
      {1, 2, {"@55 on 1000", "@85 off", "@85 on 2000", "@115 off", "@115 on 4000", "@145 off"}},
      {1,
       1,
       {"@55 on 900", "@95 off", "@125 on 900", "@165 off", "@195 on 900", "@235 off",
        "@265 on 225", "@465 off"}},
      {3, 1, {}},
      {0, 5, {}},
  };
  for (const auto& c : cases) {
    option = c.option;
    clock.Set(0);
    sound.events.clear();
    messages.EventSound(c.kind);
    EXPECT_EQ(sound.events, c.events) << int(c.option) << "/" << c.kind;
  }
  // The desktop sound is followed by a pause (longer on the NT family).
  option = 0;
  clock.Set(0);
  messages.EventSound(0);
  EXPECT_EQ(clock.Now(), 200u);
}

TEST_F(MessageFixture, ErrorBoxSoundsAndLogs) {
  RecordingLog log;
  messages.SetLog(&log);
  messages.ErrorBox("Error", "Bad file");
  // Passing false keeps this error out of the log. Both boxes still beep, hence two sound events.
  messages.ErrorBox("Create buffer error", "x", false);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Error|Bad file", "Create buffer error|x"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "Bad file");
  EXPECT_EQ(sound.events.size(), 2u);
}

}  // namespace
}  // namespace ks::test
