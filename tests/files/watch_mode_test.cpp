#include "files/watch_mode.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ks {
namespace {

// A watch whose changes the test makes.
class FakeWatch final : public FileWatch {
 public:
  bool Watch(const std::string& path) override {
    watched.push_back(path);
    return can_watch;
  }
  void Stop() override { ++stops; }
  int Descriptor() const override { return -1; }
  bool TakeChanges() override { return std::exchange(changed, false); }

  std::vector<std::string> watched;
  int stops = 0;
  bool changed = false;
  bool can_watch = true;
};

// Records what a cycle asks; a download may "see" file changes while it
// runs, as the real one does through its message pumping.
class FakeHost final : public WatchHost {
 public:
  FakeHost(FakeWatch& w, FakeClock& c) : watch(w), clock(c) {}
  std::string WatchedFile() override { return file; }
  bool ReloadWatchedFile() override {
    ++loads;
    clock.Advance(5);
    return load_ok;
  }
  bool DownloadActive() override {
    ++downloads;
    // Only the first download sees changes.
    const int changes = std::exchange(changes_during_download, 0);
    for (int i = 0; i < changes; ++i) {
      clock.Advance(30);
      ++content;
      watch.changed = true;
      mode->FileEvents();
      mode->Poll();  // the timer ticks during the download too
    }
    clock.Advance(300);
    return download_ok;
  }
  void LogLine(const std::string& line) override { log.push_back(line); }
  std::optional<std::uint64_t> ContentDigest(const std::string&) override {
    if (!readable) return std::nullopt;
    return content;
  }
  void WatchStateChanged() override { ++state_changes; }

  FakeWatch& watch;
  FakeClock& clock;
  WatchMode* mode = nullptr;
  std::string file = "/work/rom.hex";
  bool load_ok = true;
  bool download_ok = true;
  int changes_during_download = 0;
  std::uint64_t content = 1;  // what the file holds, as a digest
  bool readable = true;
  int loads = 0, downloads = 0, state_changes = 0;
  std::vector<std::string> log;
};

struct WatchFixture {
  FakeClock clock{1000};
  FakeWatch watch;
  FakeHost host{watch, clock};
  TextService texts;
  WatchMode mode{watch, clock, host, texts};
  WatchFixture() { host.mode = &mode; }
  // The file is written (new content) or only touched (`touch`, `chmod`).
  void Change(bool content = true) {
    if (content) ++host.content;
    watch.changed = true;
    mode.FileEvents();
  }
  // Lets `ms` pass with the timer ticking every 10 ms.
  void Run(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 10) {
      clock.Advance(10);
      mode.Poll();
    }
  }
};

// Only new content is worth a cycle: a touch or chmod of the file as it was
// downloaded does nothing, but after a failed cycle it tries again, and a
// file whose content cannot be read always gets its cycle (the load says why).
TEST(WatchModeTest, TimesOrModeAloneStartNoCycle) {
  WatchFixture f;
  f.mode.SetEnabled(true);
  f.Change(false);  // touched right after watching began
  f.Run(400);
  EXPECT_EQ(f.mode.Cycles(), 0);
  f.Change();
  f.Run(400);
  EXPECT_EQ(f.host.downloads, 1);
  f.Change(false);
  f.Run(400);
  EXPECT_EQ(f.host.downloads, 1);
  EXPECT_FALSE(f.mode.CyclePending());

  f.host.download_ok = false;
  f.Change();
  f.Run(400);
  EXPECT_EQ(f.host.downloads, 2);
  f.host.download_ok = true;
  f.Change(false);  // the unit does not hold this content yet
  f.Run(400);
  EXPECT_EQ(f.host.downloads, 3);

  f.host.readable = false;
  f.Change(false);
  f.Run(400);
  EXPECT_EQ(f.host.loads, 4);
}

// A script of file changes and elapsed time against the cycles it gives.
TEST(WatchModeTest, DebouncesChangesAndQueuesOneCycleDuringADownload) {
  struct Case {
    const char* name;
    std::vector<int> script;  // >0: let that many ms pass; 0: the file changes
    int changes_during_download;
    int cycles;
    bool pending;  // a change still waits at the end
  } cases[] = {
      {"one change, quiet afterwards", {0, 400}, 0, 1, false},
      {"no change", {400}, 0, 0, false},
      {"still within the quiet period", {0, 100}, 0, 0, true},
      {"a build writing in steps 50 ms apart", {0, 50, 0, 50, 0, 50, 0, 400}, 0, 1, false},
      {"two builds far apart", {0, 400, 0, 400}, 0, 2, false},
      {"changes during the download: one more cycle", {0, 2000}, 3, 2, false},
      {"one change during the download", {0, 2000}, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchFixture f;
    f.mode.SetEnabled(true);
    f.host.changes_during_download = c.changes_during_download;
    for (int step : c.script) {
      if (step == 0)
        f.Change();
      else
        f.Run(static_cast<std::uint32_t>(step));
    }
    EXPECT_EQ(f.mode.Cycles(), c.cycles);
    EXPECT_EQ(f.host.loads, c.cycles);
    EXPECT_EQ(f.host.downloads, c.cycles);
    EXPECT_EQ(f.mode.CyclePending(), c.pending);
  }
}

TEST(WatchModeTest, NoCycleStartsBeforeTheFileIsQuiet) {
  WatchFixture f;
  f.mode.SetEnabled(true);
  f.Change();
  f.clock.Advance(WatchMode::kQuietMs - 1);
  f.mode.Poll();
  EXPECT_EQ(f.mode.Cycles(), 0);
  f.clock.Advance(1);
  f.mode.Poll();
  EXPECT_EQ(f.mode.Cycles(), 1);
}

// Failed loads and downloads end the cycle, are logged, and watching goes on.
TEST(WatchModeTest, FailuresStopTheCycleAndWatchingGoesOn) {
  struct Case {
    bool load_ok, download_ok;
    int downloads;
    const char* outcome;
  } cases[] = {{false, true, 0, "Watch: load failed in 0.005 s: /work/rom.hex"},
               {true, false, 1, "Watch: download failed in 0.305 s: /work/rom.hex"},
               {true, true, 1, "Watch: downloaded in 0.305 s: /work/rom.hex"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    WatchFixture f;
    f.mode.SetEnabled(true);
    f.host.load_ok = c.load_ok;
    f.host.download_ok = c.download_ok;
    f.Change();
    f.Run(400);
    EXPECT_EQ(f.host.downloads, c.downloads);
    ASSERT_FALSE(f.host.log.empty());
    EXPECT_EQ(f.host.log.back(), c.outcome);
    // The next change runs the next cycle.
    f.host.load_ok = f.host.download_ok = true;
    f.Change();
    f.Run(400);
    EXPECT_EQ(f.mode.Cycles(), 2);
    EXPECT_EQ(f.host.downloads, c.downloads + 1);
    EXPECT_EQ(f.mode.WatchedPath(), "/work/rom.hex");
  }
}

TEST(WatchModeTest, FollowsTheCurrentFileAndStopsWhenOff) {
  WatchFixture f;
  // Off: nothing is watched and changes do nothing.
  f.Change();
  f.Run(400);
  EXPECT_TRUE(f.watch.watched.empty());
  EXPECT_EQ(f.mode.Cycles(), 0);

  f.mode.SetEnabled(true);
  EXPECT_EQ(f.watch.watched, std::vector<std::string>{"/work/rom.hex"});
  EXPECT_GE(f.host.state_changes, 1);
  // Another file loaded: the timer moves the watch there, once.
  f.host.file = "/work/other.s19";
  f.Run(50);
  EXPECT_EQ(f.watch.watched, (std::vector<std::string>{"/work/rom.hex", "/work/other.s19"}));
  // No current file (an erased buffer): nothing watched, changes ignored.
  f.host.file.clear();
  f.Run(20);
  EXPECT_EQ(f.mode.WatchedPath(), "");
  f.Change();
  f.Run(400);
  EXPECT_EQ(f.mode.Cycles(), 0);
  // A folder that cannot be watched is logged and leaves nothing watched.
  f.watch.can_watch = false;
  f.host.file = "/gone/rom.hex";
  f.Run(20);
  EXPECT_EQ(f.mode.WatchedPath(), "");
  EXPECT_EQ(f.host.log.back(), "Cannot watch /gone/rom.hex");

  // A change waiting when watch mode goes off does not run later.
  f.watch.can_watch = true;
  f.host.file = "/work/rom.hex";
  f.Run(20);
  f.Change();
  const int stops = f.watch.stops;
  f.mode.SetEnabled(false);
  EXPECT_EQ(f.watch.stops, stops + 1);
  f.Run(400);
  EXPECT_EQ(f.mode.Cycles(), 0);
  EXPECT_EQ(f.mode.WatchedPath(), "");
}

}  // namespace
}  // namespace ks
