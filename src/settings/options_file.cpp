#include "settings/options_file.hpp"

#include <filesystem>
#include <system_error>

#include "settings/config_text.hpp"

namespace ks {
namespace {

constexpr const char* kWindow = "Window size";
constexpr const char* kOther = "Other options";
constexpr const char* kLanguage = "Language options";
constexpr const char* kHelp = "Help";
constexpr const char* kHexLoad = "Hex load oprions";
constexpr const char* kFiles = "Files";
constexpr const char* kIncrementalDownload = "Incremental download";

// An integer value within [lo, hi], or `fallback`.
std::int32_t IntOr(const std::string& text, std::int32_t lo, std::int32_t hi,
                   std::int32_t fallback) {
  std::int32_t v;
  return ParseConfigInt(text, v) && v >= lo && v <= hi ? v : fallback;
}

const char* OneZero(bool v) {
  return v ? "1" : "0";
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

RecentFile ParseRecentFormat(std::string name, const std::string& text) {
  RecentFile r;
  r.Name = std::move(name);
  std::string_view rest = text;
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    parts[i] = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  r.Format = IntOr(std::string(parts[0]), 0, 8, 0);
  std::int32_t v;
  r.Start = ParseConfigInt(parts[1], v) ? v : -1;
  r.End = ParseConfigInt(parts[2], v) ? v : -1;
  return r;
}

}  // namespace

std::string NamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

std::string WithExtension(const std::string& name, const std::string& ext) {
  const std::size_t sep = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return (has_ext ? name.substr(0, dot) : name) + "." + ext;
}

void LoadOptions(ConfigStore& store, const std::string& file, const std::string& program_dir,
                 ProgramOptions& o) {
  store.SetFileName(file);
  auto read = [&store](const char* section, const std::string& key) {
    return store.ReadConfigValue(section, key);
  };

  const WindowGeometry def_window;
  o.Window.Left = IntOr(read(kWindow, "Left"), INT32_MIN, INT32_MAX, def_window.Left);
  o.Window.Top = IntOr(read(kWindow, "Top"), INT32_MIN, INT32_MAX, def_window.Top);
  o.Window.Width = IntOr(read(kWindow, "Width"), 1, INT32_MAX, def_window.Width);
  o.Window.Height = IntOr(read(kWindow, "Height"), 1, INT32_MAX, def_window.Height);
  o.WindowSaved = !read(kWindow, "Height").empty();

  o.SaveOptionsOnExit = IntOr(read(kOther, "Save options on exit"), 0, 2, 2);
  o.SaveBufferContent = false;

  o.LanguageFileS = NamePart(read(kLanguage, "Language_file_s"));
  o.LanguageFileL = NamePart(read(kLanguage, "Language_file_l"));
  if (o.LanguageFileL.empty()) o.LanguageFileL = kDefaultLanguageFile;

  std::string help = NamePart(read(kHelp, "Help file"));
  if (help.empty()) help = kDefaultHelpFile;
  o.HelpFile = InFolder(program_dir, help);

  if (read(kHexLoad, "Erase mode") == "Y") {
    o.Load.EraseBeforeLoad = true;
    o.Load.EraseValue =
        static_cast<std::uint8_t>(IntOr(read(kHexLoad, "Erase value"), 0, 255, o.Load.EraseValue));
  }
  if (read(kHexLoad, "Offset mode") == "Y") {
    o.Load.NegativeOffsetOn = true;
    o.Load.NegativeOffset =
        IntOr(read(kHexLoad, "Offset value"), INT32_MIN, INT32_MAX, o.Load.NegativeOffset);
  }
  if (read(kHexLoad, "Interactive mode") == "Y") o.Load.IntelHexInteractive = true;

  o.StartupDirFromHistory = read(kFiles, "Startup dir from history") == "1";
  o.Projects.clear();
  for (int n = 1; n <= kMaxRecentProjects; ++n) {
    std::string v = read(kFiles, "Project" + std::to_string(n));
    if (v.empty()) break;
    o.Projects.push_back(std::move(v));
  }
  o.RecentFiles.clear();
  for (int n = 1; n <= kMaxRecentFiles; ++n) {
    std::string v = read(kFiles, "File" + std::to_string(n));
    if (v.empty()) break;
    o.RecentFiles.push_back(
        ParseRecentFormat(std::move(v), read(kFiles, "File format" + std::to_string(n))));
  }
  o.Directories.clear();
  for (int n = 1; n <= kMaxDirectoryHistory; ++n) {
    std::string v = read(kFiles, "Directory" + std::to_string(n));
    if (v.empty()) break;
    o.Directories.push_back(std::move(v));
  }
  if (o.StartupDirFromHistory && !o.Directories.empty() && DirectoryExists(o.Directories.front()))
    o.StartupDirectory = o.Directories.front();
  o.Load.ReloadType = static_cast<std::uint8_t>(IntOr(read(kFiles, "Reload type"), 0, 2, 2));
  o.Load.WatchMode = read(kFiles, "WatchMode") == "1";
  o.LatestProject = file;

  std::string mask = read(kOther, "Project Mask");
  if (mask.empty()) mask = kDefaultProjectExtension;
  if (mask.find_first_of("*?") == std::string::npos) o.ProjectExtension = mask;
  o.CheckFileAssociation = read(kOther, "Check file association") != "0";
  o.SoundType = IntOr(read(kOther, "Sound"), 0, 3, 0);
  o.ExternalEditor = read(kOther, "External editor");
  if (o.ExternalEditor.empty()) o.ExternalEditor = kDefaultExternalEditor;
  o.MainButtonsVisible = read(kOther, "Main buttons visible") != "0";
  o.SplitButtonsVisible = read(kOther, "Split buttons visible") != "0";
  o.FlatToolButtons = read(kOther, "Flat tool buttons") != "0";
  o.ToolButtonsHint = read(kOther, "Tool buttons hint") != "0";
  o.HintDelay = IntOr(read(kOther, "Tool buttons hint delay"), 0, INT32_MAX, 450);
  o.IncrementalDownload = read(kOther, kIncrementalDownload) == "1";
}

bool SaveOptions(ConfigStore& store, const std::string& file, const ProgramOptions& o) {
  store.SetFileName(file);
  ConfigBatch batch(store);
  auto put = [&store](const char* section, const std::string& key, const std::string& value) {
    store.WriteConfigValue(section, key, value);
  };
  auto num = [](std::int64_t v) { return std::to_string(v); };

  put(kWindow, "Left", num(o.Window.Left));
  put(kWindow, "Top", num(o.Window.Top));
  put(kWindow, "Width", num(o.Window.Width));
  put(kWindow, "Height", num(o.Window.Height));
  put(kOther, "Save options on exit", num(o.SaveOptionsOnExit));
  put(kOther, "Save buffer content", OneZero(o.SaveBufferContent));
  put(kLanguage, "Language_file_s",
      o.LanguageFileS.empty() ? "" : WithExtension(o.LanguageFileS, "msg"));
  put(kLanguage, "Language_file_l",
      o.LanguageFileL.empty() ? "" : WithExtension(o.LanguageFileL, "msg"));
  put(kHelp, "Help file", o.HelpFile);
  if (o.Load.EraseBeforeLoad) {
    put(kHexLoad, "Erase mode", "Y");
    put(kHexLoad, "Erase value", num(o.Load.EraseValue));
  } else {
    put(kHexLoad, "Erase mode", "N");
  }
  if (o.Load.NegativeOffsetOn) {
    put(kHexLoad, "Offset mode", "Y");
    put(kHexLoad, "Offset value", num(o.Load.NegativeOffset));
  } else {
    put(kHexLoad, "Offset mode", "N");
  }
  put(kHexLoad, "Interactive mode", o.Load.IntelHexInteractive ? "Y" : "N");

  put(kFiles, "Startup dir from history", OneZero(o.StartupDirFromHistory));
  for (std::size_t i = 0; i < o.Projects.size() && i < kMaxRecentProjects; ++i)
    put(kFiles, "Project" + num(static_cast<std::int64_t>(i + 1)), o.Projects[i]);
  for (std::size_t i = 0; i < o.RecentFiles.size() && i < kMaxRecentFiles; ++i) {
    const RecentFile& r = o.RecentFiles[i];
    const std::string n = num(static_cast<std::int64_t>(i + 1));
    put(kFiles, "File" + n, r.Name);
    put(kFiles, "File format" + n, num(r.Format) + ", " + num(r.Start) + ", " + num(r.End));
  }
  for (std::size_t i = 0; i < o.Directories.size() && i < kMaxDirectoryHistory; ++i)
    put(kFiles, "Directory" + num(static_cast<std::int64_t>(i + 1)), o.Directories[i]);
  put(kFiles, "Reload type", num(o.Load.ReloadType));
  put(kFiles, "WatchMode", OneZero(o.Load.WatchMode));

  put(kOther, "Latest project", file);
  put(kOther, "Project Mask", "");
  put(kOther, "Check file association", OneZero(o.CheckFileAssociation));
  put(kOther, "Sound", num(o.SoundType));
  put(kOther, "External editor", o.ExternalEditor);
  put(kOther, "Main buttons visible", OneZero(o.MainButtonsVisible));
  put(kOther, "Split buttons visible", OneZero(o.SplitButtonsVisible));
  put(kOther, "Flat tool buttons", OneZero(o.FlatToolButtons));
  put(kOther, "Tool buttons hint", OneZero(o.ToolButtonsHint));
  put(kOther, "Tool buttons hint delay", num(o.HintDelay));
  put(kOther, kIncrementalDownload, OneZero(o.IncrementalDownload));
  return batch.Commit();
}

}  // namespace ks
