#pragma once

#include <string_view>

#include "files/file_dialog_model.hpp"
#include "files/load_save_commands.hpp"
#include "files/transfer.hpp"

namespace ks {

// The data files' windows: the Load and Save dialogs, the segment question
// of interactive Intel HEX loads (built on first use), and watch mode's
// display.
class FileWindows {
 public:
  virtual ~FileWindows() = default;
  virtual FileDialogRunner& FileDialogs() = 0;
  // The directory history and file viewer of the file dialogs' top panel.
  virtual void SetFileDialogHost(FileDialogHost& host) = 0;
  virtual SegmentPrompt& SegmentQuestion() = 0;
  // Watch mode: the tool button pressed while on, and `text` in the status
  // bar ("" when off).
  virtual void ShowWatchState(bool on, std::string_view text) = 0;
};

}  // namespace ks
