#include "program/watch_part.hpp"

#include <filesystem>

#include "files/data_files.hpp"
#include "platform/file_digest.hpp"
#include "program/download_part.hpp"
#include "program/files_part.hpp"
#include "shell/command_ids.hpp"

namespace ks {

WatchPart::WatchPart(const ProgramServices& services, ProgramState& state, FileWatch& file_watch,
                     DataFiles& files, FilesPart& files_part, DownloadPart& download,
                     FileWindows& windows, CommandHandlers& simulator)
    : s_(services),
      state_(state),
      files_(files),
      files_part_(files_part),
      download_(download),
      windows_(windows),
      watch_(file_watch, services.clock, *this, services.texts) {
  // Watch mode on or off: the option, which the timer follows and the
  // configuration file keeps.
  simulator.On(kCmdWatchMode, [this] {
    bool& on = state_.options.Load.WatchMode;
    on = !on;
    SyncWithOption();
  });
}

void WatchPart::SyncWithOption() {
  const bool on = state_.options.Load.WatchMode;
  if (on != watch_.Enabled()) watch_.SetEnabled(on);
}

void WatchPart::Poll() {
  SyncWithOption();
  watch_.Poll();
}

std::string WatchPart::WatchedFile() {
  if (!state_.sims.Active()) return {};
  return files_.current.name;
}

bool WatchPart::ReloadWatchedFile() {
  // A build caught between truncating the file and writing it leaves it
  // empty; that is no image to download, whatever its format would make
  // of nothing. Nor is a pipe, socket or device put in its place: read, it
  // gives nothing or whatever comes. (A file that is gone, a folder or an
  // unreadable file get the reload's own messages.)
  const CurrentFileInfo& f = files_.current;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(f.name, ec);
  const bool regular = std::filesystem::is_regular_file(st);
  if ((regular && std::filesystem::file_size(f.name, ec) == 0) ||
      (!regular && std::filesystem::exists(st) && !std::filesystem::is_directory(st))) {
    files_.LogFileAndFormat(false, f.name, f.format);
    files_.LogResult(false, kTransferFailed);
    return false;
  }
  return files_part_.ReloadCurrentFile() == kTransferDone;
}

bool WatchPart::DownloadActive() {
  return download_.Run(DownloadKind::Editor);
}

std::optional<std::uint64_t> WatchPart::ContentDigest(const std::string& file) {
  return FileDigest(file);
}

void WatchPart::WatchStateChanged() {
  std::string text;
  if (watch_.Enabled())
    text = watch_.WatchedPath().empty() ? s_.texts.Translate("Watching: no file")
                                        : s_.texts.Translate("Watching: ") + watch_.WatchedPath();
  windows_.ShowWatchState(watch_.Enabled(), text);
}

}  // namespace ks
