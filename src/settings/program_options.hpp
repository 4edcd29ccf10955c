#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace ks {

inline constexpr int kMaxRecentFiles = 7;
inline constexpr int kMaxRecentProjects = 7;
inline constexpr int kMaxDirectoryHistory = 18;

// The values a numbered option may take and the one it has without a
// setting: the options file reads what lies outside as the default, the
// options dialog keeps what it offers within.
struct OptionLimits {
  std::int32_t lo, hi, def;
  constexpr std::int32_t Clamp(std::int64_t v) const {
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
  }
};
namespace option_limits {
inline constexpr OptionLimits kSaveOnExit{0, 2, 2};  // 0 don't save, 1 save, 2 ask
inline constexpr OptionLimits kReloadType{0, 2, 2};  // 0 prompt, 1 auto-reload, 2 ignore
inline constexpr OptionLimits kSound{0, 3, 0};
inline constexpr OptionLimits kEraseValue{0, 0xFF, 0xFF};
inline constexpr OptionLimits kHintDelay{0, INT32_MAX, 450};  // ms
}  // namespace option_limits

// Main window geometry as saved and restored.
struct WindowGeometry {
  std::int32_t Left = 20;
  std::int32_t Top = 20;
  std::int32_t Width = 600;
  std::int32_t Height = 450;
  bool operator==(const WindowGeometry&) const = default;
};

// One entry of the recent data files: name and the format, start and end of
// the transfer it was last loaded or saved with.
struct RecentFile {
  std::string Name;
  std::int32_t Format = 0;
  std::int32_t Start = -1;
  std::int32_t End = -1;
  bool operator==(const RecentFile&) const = default;
};

// How data files are loaded.
struct FileLoadOptions {
  bool EraseBeforeLoad = false;
  std::uint8_t EraseValue = option_limits::kEraseValue.def;
  bool NegativeOffsetOn = false;
  std::int32_t NegativeOffset = 0;
  bool IntelHexInteractive = false;
  bool ManualFormatSelect = false;
  std::uint8_t ReloadType = option_limits::kReloadType.def;
  // Watch mode: a change of the active simulator's file on disk reloads it
  // and downloads it. Off unless the configuration says "1".
  bool WatchMode = false;
};

// File masks (each at most 12 characters). Save masks by format code 0..6.
inline constexpr std::size_t kMaskMax = 12;
struct FileMasks {
  std::array<std::string, 7> Save{"*.*", "*.HEX", "*.TEK", "*.MOT", "*.MOX", "*.MOS", "*.ASC"};
  std::string GeneralLoad = "*.*";
  std::string SecLoad = "*.STA";
  std::string SecSave = "*.STA";
  std::string JedLoad = "*.JED";
  std::string JedSave = "*.JED";
  std::string PofLoad = "*.POF";
  std::string PofSave = "*.POF";
};

// Values of the shared [COMMON] block that this program keeps but does not use.
struct CommonBlockValues {
  std::string BufferName = "buffer.$$0";
  int MonitorType = 0;
  int SoundType = option_limits::kSound.def;
  bool DisplayErrors = true;
  int HelpType = 0;
};

// The extra parallel port that detection may probe.
struct SpecialPortOption {
  std::int32_t Address = 0;  // 0 = none
  bool Enabled = false;      // takes part in the scans
};

inline constexpr const char* kDefaultLanguageFile = "siml_en.msg";
inline constexpr const char* kDefaultHelpFile = "vero_en.hlp";
inline constexpr const char* kDefaultExternalEditor = "notepad.exe";
inline constexpr const char* kDefaultProjectExtension = "prj";

// Every setting that outlives a run, owned by the main controller and read by
// the parts of the program that use them.
struct ProgramOptions {
  WindowGeometry Window;  // pending geometry after loading; current one before saving
  // The configuration gave the window's height: not the program's first start.
  bool WindowSaved = false;

  int SaveOptionsOnExit = option_limits::kSaveOnExit.def;
  bool SaveBufferContent = false;
  std::string ProjectExtension = kDefaultProjectExtension;  // without "*."
  bool CheckFileAssociation = true;
  int SoundType = option_limits::kSound.def;
  std::string ExternalEditor = kDefaultExternalEditor;
  bool MainButtonsVisible = true;
  bool SplitButtonsVisible = true;
  bool FlatToolButtons = true;
  bool ToolButtonsHint = true;
  std::int32_t HintDelay = option_limits::kHintDelay.def;

  std::string LanguageFileL = kDefaultLanguageFile;  // name only
  std::string LanguageFileS;                         // name only
  std::string HelpFile;                              // full path

  FileLoadOptions Load;
  FileMasks Masks;
  CommonBlockValues Common;

  bool StartupDirFromHistory = false;
  std::vector<std::string> Projects;     // newest first, at most 7
  std::vector<RecentFile> RecentFiles;   // newest first, at most 7
  std::vector<std::string> Directories;  // newest first, at most 18
  // The file dialogs' start-up directory: the caller sets the process's
  // current directory before loading; loading may replace it.
  std::string StartupDirectory;
  std::string LatestProject;  // the configuration file that was loaded

  SpecialPortOption SpecialPort;

  // Downloads send only the blocks that changed since the last download to
  // the same unit ("Incremental download" in "Other options", "1" = on).
  bool IncrementalDownload = false;
};

}  // namespace ks
