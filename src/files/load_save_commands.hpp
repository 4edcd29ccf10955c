#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/data_files.hpp"

namespace ks {

// What the Load and Save dialogs show.
struct FileDialogSetup {
  std::string title;     // "Load file" / "Save buffer"
  std::string filter;    // "name (mask)|mask|..." entries
  int filter_index = 1;  // 1-based
  std::string initial_dir;
  std::string file_name;             // name part of the last file, or empty
  std::string panel_caption;         // "Selected file format" / "Advanced save options"
  bool auto_format = true;           // "Automatic file format recognition" (load only)
  std::vector<std::string> formats;  // display names of formats 0..6 (load only)
  int format_choice = 0;
  std::int32_t range_start = 0, range_end = 0, range_max = 0;  // buffer units
};

// What the user confirmed.
struct FileDialogAnswer {
  std::string file_name;  // full path
  int filter_index = 1;
  bool auto_format = true;
  int format_choice = 0;
  std::int32_t range_start = 0, range_end = 0;
};

// The open and save dialogs; false when the user cancels. The save dialog
// confirms replacing an existing file before it returns true.
class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() = default;
  virtual bool RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) = 0;
  virtual bool RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) = 0;
};

// The "Load file" command; false when nothing was loaded and nothing changed
// (the dialog cancelled, the format not recognised).
bool LoadCommand(DataFiles& files, FileDialogRunner& runner);
// The "Save buffer" command; the caller has set BSIZE to the active logical
// simulator's buffer size. False when the user cancelled the dialog.
bool SaveCommand(DataFiles& files, FileDialogRunner& runner);

// Filter text of the dialogs: with "All files" first for loading.
// Filter masks are the save masks of the options.
std::string BuildFilter(const TextService& texts, const FileMasks& masks, bool with_all_files);

}  // namespace ks
