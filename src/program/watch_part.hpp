#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_windows.hpp"
#include "files/watch_mode.hpp"
#include "program/program_parts.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"

namespace ks {

class DataFiles;
class DownloadPart;
class FilesPart;

// Watch mode over the active logical simulator's current file. A cycle
// reloads the file and downloads it, as the Reload and Download commands do
// but without bringing the window forward; the window shows the mode.
class WatchPart final : public WatchHost {
 public:
  WatchPart(const ProgramServices& services, ProgramState& state, FileWatch& file_watch,
            DataFiles& files, FilesPart& files_part, DownloadPart& download, FileWindows& windows,
            CommandHandlers& simulator);

  WatchMode& Mode() { return watch_; }
  // Watch mode follows its option (read at start, switched by the command),
  // then runs what is due.
  void Poll();

  std::string WatchedFile() override;
  bool ReloadWatchedFile() override;
  bool DownloadActive() override;
  void LogLine(const std::string& line) override { s_.log.LogLine(line); }
  std::optional<std::uint64_t> ContentDigest(const std::string& file) override;
  void WatchStateChanged() override;

 private:
  void SyncWithOption();

  const ProgramServices& s_;
  ProgramState& state_;
  DataFiles& files_;
  FilesPart& files_part_;
  DownloadPart& download_;
  FileWindows& windows_;
  WatchMode watch_;
};

}  // namespace ks
