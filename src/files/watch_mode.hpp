#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/clock.hpp"
#include "files/file_watch.hpp"
#include "texts/text_service.hpp"

namespace ks {

// What a watch cycle does to the rest of the program.
class WatchHost {
 public:
  virtual ~WatchHost() = default;
  // The current file of the active logical simulator ("" when there is none).
  virtual std::string WatchedFile() = 0;
  // Reloads that file into the buffer; false when the load failed (the load
  // has shown its usual message).
  virtual bool ReloadWatchedFile() = 0;
  // Downloads the active logical simulator with its reset sequence and no
  // dialog; false when it failed or was cancelled.
  virtual bool DownloadActive() = 0;
  virtual void LogLine(const std::string& line) = 0;
  // A hash of the file's content, or nothing when it cannot be read (the
  // cycle then runs and the load reports why).
  virtual std::optional<std::uint64_t> ContentDigest(const std::string& file) = 0;
  // Watching started or stopped, or the watched file changed: the window
  // shows it.
  virtual void WatchStateChanged() = 0;
};

// Watch mode: a change of the watched file's content, once it has been quiet
// for a moment, reloads the file and downloads it; a change of its times or
// mode alone (touch, chmod) does nothing. Plain logic: the event loop
// calls FileEvents() when the watch's descriptor is readable and Poll() on a
// timer; a download pumps messages, so both may come while a cycle runs.
class WatchMode {
 public:
  // How long the file must stay untouched before a cycle starts: a build
  // that writes the file in several steps triggers once.
  static constexpr std::uint32_t kQuietMs = 150;

  WatchMode(FileWatch& watch, Clock& clock, WatchHost& host, const TextService& texts)
      : watch_(watch), clock_(clock), host_(host), texts_(texts) {}

  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // The file being watched ("" when none).
  const std::string& WatchedPath() const { return path_; }
  bool CyclePending() const { return pending_; }
  // Cycles started since the program started.
  int Cycles() const { return cycles_; }

  // Watches the host's current file if that is another than the watched one
  // (after a load, an activation).
  void Retarget();
  // The watch's descriptor is readable.
  void FileEvents();
  // The timer: retargets, and starts a cycle once a change has been quiet
  // for kQuietMs and no cycle runs.
  void Poll();

 private:
  void RunCycle();

  FileWatch& watch_;
  Clock& clock_;
  WatchHost& host_;
  const TextService& texts_;
  bool enabled_ = false;
  bool running_ = false;
  bool pending_ = false;  // a change waits for its cycle
  std::uint32_t last_change_ = 0;
  std::string path_;    // the file watched
  std::string target_;  // the host's file when last asked
  int cycles_ = 0;
  // The content the unit got from the last download (or that the file had
  // when watching began).
  std::optional<std::uint64_t> downloaded_;
};

}  // namespace ks
