#include "files/watch_mode.hpp"

#include <cstdio>

namespace ks {

void WatchMode::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  pending_ = false;
  if (!on) {
    watch_.Stop();
    path_.clear();
    target_.clear();
    host_.LogLine("Watch mode off.");
    host_.WatchStateChanged();
    return;
  }
  host_.LogLine("Watch mode on.");
  Retarget();
  host_.WatchStateChanged();
}

void WatchMode::Retarget() {
  if (!enabled_) return;
  const std::string file = host_.WatchedFile();
  // Compared with the file asked for last, so that a file that cannot be
  // watched is tried (and logged) once, not on every tick.
  if (file == target_) return;
  target_ = file;
  path_ = file;
  pending_ = false;
  if (file.empty()) {
    watch_.Stop();
  } else if (watch_.Watch(file)) {
    host_.LogLine("Watching " + file);
  } else {
    host_.LogLine("Cannot watch " + file);
    path_.clear();
  }
  host_.WatchStateChanged();
}

void WatchMode::FileEvents() {
  if (!watch_.TakeChanges() || !enabled_ || path_.empty()) return;
  pending_ = true;
  last_change_ = clock_.Ticks();
}

void WatchMode::Poll() {
  if (!enabled_ || running_) return;
  Retarget();
  if (!pending_ || path_.empty()) return;
  if (TicksSince(last_change_, clock_.Ticks()) < kQuietMs) return;
  RunCycle();
}

void WatchMode::RunCycle() {
  running_ = true;
  pending_ = false;
  ++cycles_;
  const std::uint32_t start = clock_.Ticks();
  const std::string file = path_;
  // Changes that arrive from here on (the download pumps messages) queue
  // the next cycle; the file is read after this point.
  bool ok = host_.ReloadWatchedFile();
  const char* outcome = "load failed";
  if (ok) {
    ok = host_.DownloadActive();
    outcome = ok ? "downloaded" : "download failed";
  }
  const std::uint32_t took = TicksSince(start, clock_.Ticks());
  char line[96];
  std::snprintf(line, sizeof line, "%s in %u.%03u s: ", outcome, took / 1000, took % 1000);
  host_.LogLine("Watch: " + std::string(line) + file);
  running_ = false;
  host_.WatchStateChanged();
}

}  // namespace ks
