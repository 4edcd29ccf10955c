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
    host_.LogLine(texts_.Translate("Watch mode off."));
    host_.WatchStateChanged();
    return;
  }
  host_.LogLine(texts_.Translate("Watch mode on."));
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
    downloaded_ = host_.ContentDigest(file);
    host_.LogLine(texts_.Translate("Watching ") + file);
  } else {
    host_.LogLine(texts_.Translate("Cannot watch ") + file);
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
  pending_ = false;
  const std::optional<std::uint64_t> digest = host_.ContentDigest(path_);
  if (digest && digest == downloaded_) return;  // only its times or mode changed
  running_ = true;
  ++cycles_;
  const std::uint32_t start = clock_.Ticks();
  const std::string file = path_;
  // Changes that arrive from here on (the download pumps messages) queue
  // the next cycle; the file is read after this point.
  static constexpr const char* kOutcomes[] = {
      "Watch: load failed in ", "Watch: download failed in ", "Watch: downloaded in "};
  int outcome = 0;
  if (host_.ReloadWatchedFile()) outcome = host_.DownloadActive() ? 2 : 1;
  // A failed cycle leaves the unit with the old content: the next change,
  // even of the times alone, tries again.
  downloaded_ = outcome == 2 ? digest : std::nullopt;
  const std::uint32_t took = TicksSince(start, clock_.Ticks());
  char time[32];
  std::snprintf(time, sizeof time, "%u.%03u s: ", took / 1000, took % 1000);
  host_.LogLine(texts_.Translate(kOutcomes[outcome]) + time + file);
  running_ = false;
  host_.WatchStateChanged();
}

}  // namespace ks
