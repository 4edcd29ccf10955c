#include <gtest/gtest.h>

#include <deque>

#include "buffer/buffer_state.hpp"
#include "headless_driver.hpp"
#include "shell/command_line.hpp"
#include "shell/progress_state.hpp"

namespace ks::test {
namespace {

class RecordingProgressView final : public ProgressView {
 public:
  void ShowWindow() override {
    shown = true;
    ++shows;
  }
  void HideWindow() override { shown = false; }
  void SetCaption(std::string_view c, std::string_view line) override {
    caption = c;
    caption_line = line;
  }
  void SetLines(std::string_view first, std::string_view) override { line1 = first; }
  void SetPointerLabel(int n, std::string_view text) override { labels[n - 1] = text; }
  void SetPointerValue(int n, std::string_view text) override {
    values[n - 1] = text;
    ++value_updates;
  }
  void SetGauge(int p, bool t) override {
    gauge = p;
    gauge_text = t;
  }
  void SetCancelButton(std::string_view c) override { cancel = c; }
  void StartTimer(int ms) override { timer = ms; }
  void StopTimer() override { timer = 0; }
  void EnableMainWindow(bool on) override { main_enabled = on; }
  void RaiseMainWindow() override { ++raises; }
  std::string ApplicationTitle() const override { return title; }
  void SetApplicationTitle(std::string_view t) override { title = t; }
  void Repaint() override {}

  bool shown = false, main_enabled = true, gauge_text = false;
  int shows = 0, raises = 0, timer = 0, gauge = -1, value_updates = 0;
  std::string caption, caption_line, line1, cancel, title = "KESTROSIM";
  std::string labels[3], values[3];
};

class ScriptedBoxes final : public BoxRunner {
 public:
  int MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                 BoxButtons) override {
    boxes.push_back({icon == BoxIcon::Information ? "Information" : "other", std::string(caption),
                     std::string(text)});
    return kIdOk;
  }
  std::vector<RecordingView::Box> boxes;
};

struct ProgressFixture : ::testing::Test {
  TextService texts;
  int pumped = 0;
  Pump pump{[](void* ctx) { ++*static_cast<int*>(ctx); }, &pumped};
  ScriptedBoxes boxes;
  RecordingProgressView view;
  ProgressCore progress{texts, pump, boxes};
  std::uint8_t currview = kViewX8;
  ProgressFixture() { progress.SetView(&view); }
};

TEST_F(ProgressFixture, OpenShowsTheWindowWithDefaults) {
  progress.SetPointerLabel(2, "Address");
  progress.SetPointerLabel(3, std::string(39, 'x'));  // too long: default
  progress.OpenProgress();
  EXPECT_TRUE(view.shown);
  EXPECT_FALSE(view.main_enabled);
  EXPECT_EQ(view.caption, "Info");
  EXPECT_EQ(view.caption_line, " Info");
  EXPECT_EQ(view.cancel, "Cancel");
  EXPECT_EQ(view.timer, 20);
  EXPECT_EQ(view.labels[0], "Device pointer");
  EXPECT_EQ(view.labels[1], "Address");
  EXPECT_EQ(view.labels[2], "File pointer");
  EXPECT_EQ(view.values[0], "000000");
  EXPECT_EQ(view.gauge, 0);
  EXPECT_FALSE(view.gauge_text);
  progress.SetPointerLabel(2, "");
  EXPECT_EQ(view.labels[1], "Buffer pointer");
}

TEST_F(ProgressFixture, CancelKeepsTheWindowUntilCloseProgress) {
  progress.Pointers().file_operation = true;
  progress.OpenProgress();
  progress.UserChcePrerusitCinnost();  // Space, Enter, Escape or the button
  EXPECT_EQ(view.line1, "Access canceled by user");
  EXPECT_TRUE(progress.Pointers().cancel);
  EXPECT_FALSE(progress.CanClose());
  EXPECT_TRUE(view.shown);
  // The operation sees the break on its next poll; TakeCancel clears it.
  EXPECT_TRUE(progress.PollCancel());
  EXPECT_TRUE(progress.TakeCancel());
  EXPECT_FALSE(progress.TakeCancel());
  EXPECT_FALSE(progress.PollCancel());

  progress.CloseProgress();
  EXPECT_TRUE(progress.CanClose());
  EXPECT_FALSE(view.shown);
  EXPECT_TRUE(view.main_enabled);
  EXPECT_EQ(view.raises, 1);
  EXPECT_EQ(view.timer, 0);
  EXPECT_TRUE(boxes.boxes.empty());  // a file operation: no "stopped" box
  // A new operation starts without the old break.
  progress.UserChcePrerusitCinnost();
  progress.OpenProgress();
  EXPECT_FALSE(progress.TakeCancel());
  EXPECT_FALSE(progress.Pointers().cancel);
}

// The main window comes to the front after an operation only when every
// kind of simulator is scanned and the buffer editor is not downloading.
TEST_F(ProgressFixture, RaisesTheMainWindowOnlyWithAFullScan) {
  struct Case {
    std::vector<std::string> args;
    bool editor_download;
    int raises;
  };
  const Case cases[] = {
      {{}, false, 1},
      {{"/TVBCOM"}, false, 0},
      {{"/TVALPT", "/TVBLPT"}, false, 0},
      {{"/TVALPT", "/TVBLPT", "/TVBCOM"}, false, 1},
      {{}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no switches") : c.args.back());
    CommandLine line(c.args);
    line.ParseCommandLine();
    progress.SetScanSwitches(&line.Switches);
    view.raises = 0;
    progress.Pointers().file_operation = true;
    progress.OpenProgress();
    if (c.editor_download)
      progress.CloseProgressInPlace();
    else
      progress.CloseProgress();
    EXPECT_EQ(view.raises, c.raises);
    progress.SetScanSwitches(nullptr);
  }
}

// A close that waits for the running operation: the operation is cancelled
// as by the button, and so is each one that starts until the hold ends.
TEST_F(ProgressFixture, HeldCancelStopsTheRunningAndEveryLaterOperation) {
  progress.Pointers().file_operation = true;
  progress.OpenProgress();
  progress.HoldCancel(true);
  EXPECT_EQ(view.line1, "Access canceled by user");
  EXPECT_TRUE(progress.PollCancel());
  EXPECT_TRUE(progress.TakeCancel());
  EXPECT_TRUE(progress.TakeCancel());  // still held
  progress.CloseProgress();
  progress.OpenProgress();  // the next operation is cancelled from its start
  EXPECT_TRUE(progress.Pointers().cancel);
  EXPECT_TRUE(progress.PollCancel());
  progress.CloseProgress();
  // A scan between operations (no window) sees it as well.
  EXPECT_TRUE(progress.TakeCancel());

  progress.HoldCancel(false);  // the close was refused
  EXPECT_FALSE(progress.Pointers().cancel);
  EXPECT_FALSE(progress.TakeCancel());
  progress.OpenProgress();
  EXPECT_FALSE(progress.PollCancel());
  EXPECT_FALSE(progress.Pointers().cancel);
}

TEST_F(ProgressFixture, DeviceOperationWithoutSuccessReportsStop) {
  for (bool ok : {false, true}) {
    boxes.boxes.clear();
    progress.Pointers() = {};
    progress.OpenProgress();
    progress.Pointers().device_ok = ok;
    progress.CloseProgress();
    if (ok) {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_FALSE(progress.Pointers().cancel);
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].icon, "Information");
      EXPECT_EQ(boxes.boxes[0].caption, "Interupted");
      EXPECT_EQ(boxes.boxes[0].text, "Process stopped by user.");
      EXPECT_TRUE(progress.Pointers().cancel);
    }
  }
  // Closing a window that is not shown reports nothing.
  boxes.boxes.clear();
  progress.CloseProgress();
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ProgressFixture, PumpsEverySixthCallWhileEnabled) {
  for (int i = 0; i < 5; ++i) progress.PumpMessages();
  EXPECT_EQ(pumped, 0);
  progress.PumpMessages();
  EXPECT_EQ(pumped, 1);
  for (int i = 0; i < 6; ++i) progress.PollCancel();
  EXPECT_EQ(pumped, 2);
  progress.EnableMessagePump(false);
  for (int i = 0; i < 20; ++i) progress.PumpMessages();
  EXPECT_EQ(pumped, 2);
  progress.EnableMessagePump(true);
  for (int i = 0; i < 6; ++i) progress.PumpMessages();
  EXPECT_EQ(pumped, 3);
}

// With a clock, every sixth poll only reads it: messages are processed when
// the interval has passed since they last were, so a load that polls millions
// of times processes them a few hundred times a second.
TEST_F(ProgressFixture, WithAClockPumpsAtMostOncePerInterval) {
  struct Case {
    const char* name;
    std::uint32_t start;  // clock at the first poll
    int polls_per_ms;     // 0: the clock stands still
    int pumps;            // of 600 polls
  };
  const Case cases[] = {
      {"time stands still", 0, 0, 1},
      {"every sixth poll is 6 ms after the last", 100, 1, 100},
      {"every sixth poll is 3 ms after the last", 0, 2, 50},
      {"ten polls per millisecond", 0, 10, 12},
      {"across the tick wrap", 0xFFFFFFF0u, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock(c.start);
    int pumped_here = 0;
    Pump counting{[](void* ctx) { ++*static_cast<int*>(ctx); }, &pumped_here};
    ProgressCore core{texts, counting, boxes, clock};
    for (int i = 1; i <= 600; ++i) {
      if (i % 2 == 0)
        core.PumpMessages();
      else
        core.PollCancel();
      if (c.polls_per_ms > 0 && i % c.polls_per_ms == 0) clock.Advance(1);
    }
    EXPECT_EQ(pumped_here, c.pumps);
    // Switched off, polls count nothing and read no clock.
    core.EnableMessagePump(false);
    clock.Advance(1000);
    for (int i = 0; i < 60; ++i) core.PumpMessages();
    EXPECT_EQ(pumped_here, c.pumps);
  }
}

// A download reports every packet: the window is redrawn and messages are
// processed at most every 20 ms; a new window shows its first report at once.
TEST_F(ProgressFixture, PacketReportsAreShownAtMostEveryTwentyMilliseconds) {
  FakeClock clock(0xFFFFFFF8u);  // across the tick wrap
  ProgressCore core{texts, pump, boxes, clock};
  core.SetView(&view);
  core.OpenProgress();
  auto& p = core.Pointers();
  p.device_end = 0x10000;
  const int pumps_before = pumped;
  for (int packet = 1; packet <= 1000; ++packet) {
    p.device = packet * 64;
    core.UpdateProgress();
    if (packet % 10 == 0) clock.Advance(1);  // ten packets per millisecond
  }
  EXPECT_EQ(pumped - pumps_before, 5);  // at 0, 20, 40, 60 and 80 ms
  EXPECT_EQ(view.values[0], "00c840");  // packet 801, at 80 ms
  core.Pointers().file_operation = true;
  core.CloseProgress();
  core.OpenProgress();
  p.device = 0x1234;
  core.UpdateProgress();
  EXPECT_EQ(view.values[0], "001234");
}

TEST_F(ProgressFixture, GaugeRules) {
  progress.SetWordOrganisation(&currview);
  struct Case {
    const char* name;
    ProgressPointers p;
    std::uint8_t view;
    int gauge;
    bool text;
  };
  auto file = [](std::int64_t at, std::int64_t size) {
    ProgressPointers p;
    p.file_operation = p.reload = true;
    p.file = at;
    p.file_size = size;
    return p;
  };
  auto buffer = [](std::int32_t at, std::int32_t start, std::int32_t end) {
    ProgressPointers p;
    p.file_operation = true;
    p.buffer = at;
    p.buffer_start = start;
    p.buffer_end = end;
    return p;
  };
  auto device = [](std::int32_t at, std::int32_t start, std::int32_t end) {
    ProgressPointers p;
    p.device = at;
    p.device_start = start;
    p.device_end = end;
    return p;
  };
  const Case cases[] = {
      {"reload, third", file(100, 300), kViewX8, 33, true},
      {"reload, done", file(300, 300), kViewX8, 100, true},
      {"reload, empty file", file(0, 0), kViewX8, 100, true},
      {"buffer, half", buffer(0x180, 0x100, 0x200), kViewX8, 50, true},
      {"buffer, half, words", buffer(0x180, 0x100, 0x200), kViewX16, 25, true},
      {"buffer, at end", buffer(0x200, 0x100, 0x200), kViewX16, 100, true},
      {"device, not started", device(0x10, 0x10, 0x110), kViewX8, 0, false},
      {"device, quarter", device(0x50, 0x10, 0x110), kViewX8, 25, true},
      {"device, end before start", device(0x20, 0x10, 0x5), kViewX8, 100, true},
      {"device, past end", device(0x120, 0x10, 0x110), kViewX8, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    currview = c.view;
    progress.Pointers() = c.p;
    progress.OpenProgress();
    progress.ProgressMessage("Downloading to simulator");
    progress.UpdateProgress();
    EXPECT_EQ(progress.Gauge(), c.gauge);
    EXPECT_EQ(progress.GaugeText(), c.text);
    progress.Pointers().file_operation = true;
    progress.CloseProgress();
  }
}

TEST_F(ProgressFixture, DeviceProgressGoesToTheTitleAndBack) {
  progress.OpenProgress();
  auto& p = progress.Pointers();
  p.device_start = 0;
  p.device_end = 0x100;
  progress.ProgressMessage("Downloading to simulator 1");
  p.device = 0x80;
  progress.TimerTick();
  EXPECT_EQ(view.title, "Downloading 50%");
  EXPECT_EQ(view.values[0], "000080");
  const int updates = view.value_updates;
  progress.TimerTick();  // unchanged values are not redrawn
  EXPECT_EQ(view.value_updates, updates);
  p.device_ok = true;
  progress.CloseProgress();
  EXPECT_EQ(view.title, "KESTROSIM");
}

}  // namespace
}  // namespace ks::test
