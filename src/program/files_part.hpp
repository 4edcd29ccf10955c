#pragma once

#include <string>
#include <vector>

#include "files/data_files.hpp"
#include "files/file_dialog_model.hpp"
#include "files/file_windows.hpp"
#include "files/files_role.hpp"
#include "hw/detection_hooks.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"

namespace ks {

class MenusPart;
class SimDisplay;

// What loads, saves and the file dialogs ask of the rest of the program:
// the active simulator's window, the recent files, the directory history,
// the viewer.
class FileHostPart final : public FileHost, public FileDialogHost {
 public:
  FileHostPart(ProgramState& state, MenusPart& menus) : state_(state), menus_(menus) {}

  // --- FileHost
  DeviceWindow ActiveDevice() override;
  void RecordRecentFile(const RecentFileEntry& entry) override;
  bool RecentFile(int index, RecentFileEntry& entry) override;
  void AddToDirectoryHistory(const std::string& dir) override;
  std::string StartupDirectory() override;
  std::string ProgramName() override { return state_.identity.program_name; }

  // --- FileDialogHost
  std::vector<std::string> DirectoryHistory() override { return state_.options.Directories; }
  bool ViewFile(const std::string& file, std::string& error) override;

 private:
  ProgramState& state_;
  MenusPart& menus_;
};

// The data files as the window and the start-up switch "/FILE" reach them,
// and the Load, Save and Reload commands.
class FilesPart final : public FilesRole, public FileLoader {
 public:
  FilesPart(DataFiles& files, ProgramState& state, SimDisplay& display, FileWindows& windows,
            CommandHandlers& shell);

  // The dialog is built with the data files.
  void CreateFileDialog() override {}
  void RefreshCurrentFileInfo() override { files_.RefreshCurrentFileInfo(); }
  bool DescribeCurrentFile(CurrentFileSummary& file) override;
  // The current file becomes the active logical simulator's, in its record
  // and in its file information; then the panels and addresses are shown.
  void StoreActiveFileInfo() override;

  // --- FileLoader
  int LoadNamedFile(const std::string& path) override;

  // The active simulator's current file again (watch mode).
  TransferResult ReloadCurrentFile();

 private:
  DataFiles& files_;
  ProgramState& state_;
  SimDisplay& display_;
  FileWindows& windows_;
};

}  // namespace ks
