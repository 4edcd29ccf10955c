#include "program/files_part.hpp"

#include <cstdlib>
#include <filesystem>

#include "files/directory_history.hpp"
#include "files/load_save_commands.hpp"
#include "platform/buffer_print_file.hpp"
#include "program/menus_part.hpp"
#include "program/sim_display.hpp"
#include "shell/command_ids.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {

// --- FileHostPart

DeviceWindow FileHostPart::ActiveDevice() {
  DeviceWindow w;
  const SimulatorState& sims = state_.sims;
  if (!sims.Active()) return w;
  const logsimtype& l = sims.LSim[sims.ActiveLSim];
  w.active = true;
  w.first = l.BufStart;
  w.last = l.BufStart + EpromSize(l.EpromType) - 1;
  w.last_device_address = l.DevEnd;
  return w;
}

void FileHostPart::RecordRecentFile(const RecentFileEntry& entry) {
  menus_.RecordRecentFile(entry);
}

// Entry n (1..) of the recent-files list, which the saved simulator setup
// reloads its files from.
bool FileHostPart::RecentFile(int index, RecentFileEntry& entry) {
  const std::vector<ks::RecentFile>& recent = state_.options.RecentFiles;
  if (index < 1 || index > static_cast<int>(recent.size())) return false;
  const ks::RecentFile& r = recent[static_cast<std::size_t>(index - 1)];
  entry = {r.Name, static_cast<FileFormat>(r.Format), r.Start, r.End};
  return true;
}

void FileHostPart::AddToDirectoryHistory(const std::string& dir) {
  ks::AddToDirectoryHistory(state_.options.Directories, dir, [](const std::string& d) {
    std::error_code ec;
    return std::filesystem::is_directory(d, ec);
  });
}

// The process's folder at start, or the newest history entry when the
// options say so (both set when the options are read).
std::string FileHostPart::StartupDirectory() {
  const std::string& dir = state_.options.StartupDirectory;
  return dir.empty() ? "." : dir;
}

// "View/Edit file" opens the file with the configured editor.
bool FileHostPart::ViewFile(const std::string& file, std::string& error) {
  const std::string editor =
      ChooseEditor(state_.options.ExternalEditor, std::getenv("VISUAL"), std::getenv("EDITOR"));
  return ks::StartEditor(editor, file, error);
}

// --- FilesPart

FilesPart::FilesPart(DataFiles& files, ProgramState& state, SimDisplay& display,
                     FileWindows& windows, CommandHandlers& shell)
    : files_(files), state_(state), display_(display), windows_(windows) {
  shell.On(kCmdLoad, [this] {
    // A cancelled load leaves the simulator's file as it was.
    if (LoadCommand(files_, windows_.FileDialogs())) StoreActiveFileInfo();
  });
  shell.On(kCmdSave, [this] {
    // Only with an active logical simulator, whose buffer the dialog offers.
    const SimulatorState& sims = state_.sims;
    if (!sims.Active()) return;
    BufferState& b = state_.buffer;
    const logsimtype& l = sims.LSim[sims.ActiveLSim];
    b.BSIZE = l.BufSize > 0 ? l.BufSize : b.BSIZE;
    if (SaveCommand(files_, windows_.FileDialogs())) StoreActiveFileInfo();
  });
  for (int n = 1; n <= kCmdReloadRecentLast - kCmdReloadMenu; ++n)
    shell.On(kCmdReloadMenu + n, [this, n] {
      files_.ReloadRecentFile(n);
      StoreActiveFileInfo();
    });
}

bool FilesPart::DescribeCurrentFile(CurrentFileSummary& file) {
  return DescribeFile(files_.current, file);
}

void FilesPart::StoreActiveFileInfo() {
  SimulatorState& sims = state_.sims;
  if (sims.Active()) {
    sims.LSim[sims.ActiveLSim].FileName = files_.current.buffer_file_name;
    state_.lsim_files[static_cast<std::size_t>(sims.ActiveLSim - 1)] = files_.current;
  }
  display_.Refresh();
}

int FilesPart::LoadNamedFile(const std::string& path) {
  const TransferResult r = files_.LoadNamedFile(path);
  StoreActiveFileInfo();
  return r;
}

TransferResult FilesPart::ReloadCurrentFile() {
  const TransferResult r = files_.ReloadCurrentFile();
  StoreActiveFileInfo();
  return r;
}

}  // namespace ks
