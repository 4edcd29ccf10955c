/*
 * Reads and writes the program options through a ConfigStore, driven by the table kRows, whose
 * order is the order keys are read and written. LoadOptions points the store at the file and walks
 * the rows. It converts number, 1/0 and Y/N values itself and calls a row's own read for custom
 * rows. It then makes the help file a path in the program folder, picks the startup directory and
 * records the file. SaveOptions walks the same rows through a ConfigBatch, using each custom row's
 * own write, and returns the batch's Commit result.
 */
#include "settings/options_file.hpp"

#include <filesystem>
#include <functional>
#include <string_view>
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

// An integer value within [lo, hi], or `fallback`.
std::int32_t IntOr(const std::string& text, std::int32_t lo, std::int32_t hi,
                   std::int32_t fallback) {
  std::int32_t v;
  // A parse failure and an out-of-range value both give the fallback. With bounds 0..9, "7" gives
  // 7, while "12" and "x" give the fallback.
  return ParseConfigInt(text, v) && v >= lo && v <= hi ? v : fallback;
}

const char* OneZero(bool v) {
  return v ? "1" : "0";
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  // An empty path is refused before the filesystem is asked; a filesystem error counts as not a
  // directory.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  // A "/" is added only when needed: "dir" or "dir/" with "a.hlp" give "dir/a.hlp", and an empty
  // folder gives "a.hlp".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

RecentFile ParseRecentFormat(std::string name, const std::string& text) {
  RecentFile r;
  r.Name = std::move(name);
  std::string_view rest = text;
  std::string_view parts[3];
  // At most three comma-separated parts are taken, and missing ones stay empty. "3, 0, 255" gives
  // "3", " 0" and " 255", which parse because blanks around a number are allowed. "3" alone leaves
  // Start and End at -1.
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    parts[i] = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  // Up to the highest data file format code (9, ELF; files/file_types.hpp).
  r.Format = IntOr(std::string(parts[0]), 0, 9, 0);
  std::int32_t v;
  // Start and End take any 32-bit value; text that does not parse gives -1.
  r.Start = ParseConfigInt(parts[1], v) ? v : -1;
  r.End = ParseConfigInt(parts[2], v) ? v : -1;
  return r;
}

}  // namespace

std::string NamePart(const std::string& path) {
  // Both separators count, so "dir\\a.msg" gives "a.msg". "." and ".." give an empty name, which
  // the readers replace with their defaults.
  const std::size_t sep = path.find_last_of("/\\");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

std::string WithExtension(const std::string& name, const std::string& ext) {
  const std::size_t sep = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  // A dot counts as an extension only after the last separator: "x.txt" gives "x.msg", and "a.b/c"
  // gives "a.b/c.msg".
  const bool has_ext = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return (has_ext ? name.substr(0, dot) : name) + "." + ext;
}

namespace {

// One setting of the options file: its section and key, and how it is read
// and written. Numbers and flags are the rows' own; the rest (lists, values
// that depend on another key, names) bring their code. The rows are in the
// order the file holds them.
struct OptionRow;
using RowRead = void (*)(const OptionRow&, const std::function<std::string(const char*)>&,
                         ProgramOptions&);
using RowWrite = void (*)(const OptionRow&,
                          const std::function<void(const std::string&, const std::string&)>&,
                          const ProgramOptions&);

enum class Form {
  kNumber,   // decimal, within [lo, hi], else the default
  kOneZero,  // "1"/"0"; a default of 1 takes anything but "0" as on
  kYesNo,    // "Y"/"N"
  kCustom,   // the row's read and write
};

// lo, hi and def serve kNumber rows, and def also serves kOneZero rows. get and set serve the
// non-custom rows and the Height row. read and write are called only for kCustom rows, and either
// may be null.
struct OptionRow {
  const char* section;
  const char* key;
  Form form = Form::kNumber;
  std::int64_t lo = 0, hi = 0, def = 0;
  std::int64_t (*get)(const ProgramOptions&) = nullptr;
  void (*set)(ProgramOptions&, std::int64_t) = nullptr;
  RowRead read = nullptr;
  RowWrite write = nullptr;
};

// A number or flag field of the options, as a getter and a setter.
#define KS_FIELD(expr)                                                                       \
  [](const ProgramOptions& o) -> std::int64_t { return static_cast<std::int64_t>(o.expr); }, \
      [](ProgramOptions& o, std::int64_t v) { o.expr = static_cast<decltype(o.expr)>(v); }

// A number within the limits the options share with their dialog.
#define KS_LIMITS(limits) Form::kNumber, (limits).lo, (limits).hi, (limits).def

// The full 32-bit range, used for window positions and the hex offset.
constexpr std::int64_t kMin = INT32_MIN, kMax = INT32_MAX;

// Keys written beside the key of their row.
constexpr const char* kEraseValue = "Erase value";
constexpr const char* kOffsetValue = "Offset value";
// Paired with the File row: "File formatN" holds format, start and end for "FileN".
constexpr const char* kFileFormat = "File format";

// A list kept as KEY1, KEY2, ... up to `limit` entries; the first empty one
// ends it.
template <std::vector<std::string> ProgramOptions::*List, std::size_t Limit>
constexpr OptionRow ListRow(const char* section, const char* key) {
  // Reads KEY1 up to KEY<Limit> and stops at the first empty value; writes at most the first Limit
  // entries. So Project1 and Project2 followed by an empty Project3 load as two projects.
  return {section,
          key,
          Form::kCustom,
          0,
          0,
          0,
          nullptr,
          nullptr,
          [](const OptionRow& r, const auto& read, ProgramOptions& o) {
            (o.*List).clear();
            for (std::size_t n = 1; n <= Limit; ++n) {
              std::string v = read((std::string(r.key) + std::to_string(n)).c_str());
              if (v.empty()) break;
              (o.*List).push_back(std::move(v));
            }
          },
          [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
            for (std::size_t i = 0; i < (o.*List).size() && i < Limit; ++i)
              put(std::string(r.key) + std::to_string(i + 1), (o.*List)[i]);
          }};
}

const OptionRow kRows[] = {
    {kWindow, "Left", Form::kNumber, kMin, kMax, WindowGeometry{}.Left, KS_FIELD(Window.Left)},
    {kWindow, "Top", Form::kNumber, kMin, kMax, WindowGeometry{}.Top, KS_FIELD(Window.Top)},
    {kWindow, "Width", Form::kNumber, 1, kMax, WindowGeometry{}.Width, KS_FIELD(Window.Width)},
    // A saved height also tells that this is not the program's first start.
    {kWindow, "Height", Form::kCustom, 1, kMax, WindowGeometry{}.Height, KS_FIELD(Window.Height),
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       // The Height row is custom so that its read also sets WindowSaved. Any non-empty text
       // counts, even when it does not parse and the height falls back to its default.
       const std::string text = read(r.key);
       o.Window.Height = IntOr(text, static_cast<std::int32_t>(r.lo),
                               static_cast<std::int32_t>(r.hi), static_cast<std::int32_t>(r.def));
       o.WindowSaved = !text.empty();
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       // Written through the row's getter, like a plain number row.
       put(r.key, std::to_string(r.get(o)));
     }},
    {kOther, "Save options on exit", KS_LIMITS(option_limits::kSaveOnExit),
     KS_FIELD(SaveOptionsOnExit)},
    // Written for the companion; every run starts with the flag cleared.
    {kOther, "Save buffer content", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow&, const auto&, ProgramOptions& o) { o.SaveBufferContent = false; },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       put(r.key, OneZero(o.SaveBufferContent));
     }},
    {kLanguage, "Language_file_s", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       // Only the file name is kept; any folder in the stored value is dropped.
       o.LanguageFileS = NamePart(read(r.key));
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       // Written with its extension replaced by "msg": "x.txt" is saved as "x.msg". An empty name
       // is written empty.
       put(r.key, o.LanguageFileS.empty() ? "" : WithExtension(o.LanguageFileS, "msg"));
     }},
    {kLanguage, "Language_file_l", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       o.LanguageFileL = NamePart(read(r.key));
       // A missing or folder-only value falls back to the default long file.
       if (o.LanguageFileL.empty()) o.LanguageFileL = kDefaultLanguageFile;
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       put(r.key, o.LanguageFileL.empty() ? "" : WithExtension(o.LanguageFileL, "msg"));
     }},
    // Read as a name in the program's folder (below), written as a path.
    {kHelp, "Help file", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       o.HelpFile = NamePart(read(r.key));
       // The program folder is joined to the name at the end of LoadOptions.
       if (o.HelpFile.empty()) o.HelpFile = kDefaultHelpFile;
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) { put(r.key, o.HelpFile); }},
    // The value is read and written only while the mode is on.
    {kHexLoad, "Erase mode", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       // Anything but "Y" leaves the mode and value as they already are in `o`. With "Y", the
       // erase value is read within its limits and falls back to the current value.
       if (read(r.key) != "Y") return;
       o.Load.EraseBeforeLoad = true;
       const OptionLimits& v = option_limits::kEraseValue;
       o.Load.EraseValue =
           static_cast<std::uint8_t>(IntOr(read(kEraseValue), v.lo, v.hi, o.Load.EraseValue));
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       put(r.key, o.Load.EraseBeforeLoad ? "Y" : "N");
       // The companion key is written only while the mode is on.
       if (o.Load.EraseBeforeLoad) put(kEraseValue, std::to_string(o.Load.EraseValue));
     }},
    {kHexLoad, "Offset mode", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       if (read(r.key) != "Y") return;
       o.Load.NegativeOffsetOn = true;
       // The offset is read over the whole 32-bit range; the dialog clamps it to 0..0xFFFFFF when
       // shown.
       o.Load.NegativeOffset = IntOr(read(kOffsetValue), kMin, kMax, o.Load.NegativeOffset);
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       put(r.key, o.Load.NegativeOffsetOn ? "Y" : "N");
       if (o.Load.NegativeOffsetOn) put(kOffsetValue, std::to_string(o.Load.NegativeOffset));
     }},
    {kHexLoad, "Interactive mode", Form::kYesNo, 0, 0, 0, KS_FIELD(Load.IntelHexInteractive)},
    {kFiles, "Startup dir from history", Form::kOneZero, 0, 0, 0, KS_FIELD(StartupDirFromHistory)},
    ListRow<&ProgramOptions::Projects, kMaxRecentProjects>(kFiles, "Project"),
    {kFiles, "File", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       o.RecentFiles.clear();
       for (int n = 1; n <= kMaxRecentFiles; ++n) {
         // The first empty FileN ends the list, and entries beyond kMaxRecentFiles are never read.
         std::string v = read((r.key + std::to_string(n)).c_str());
         if (v.empty()) break;
         o.RecentFiles.push_back(
             ParseRecentFormat(std::move(v), read((kFileFormat + std::to_string(n)).c_str())));
       }
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       auto num = [](std::int64_t v) { return std::to_string(v); };
       for (std::size_t i = 0; i < o.RecentFiles.size() && i < kMaxRecentFiles; ++i) {
         const RecentFile& f = o.RecentFiles[i];
         const std::string n = num(static_cast<std::int64_t>(i + 1));
         put(r.key + n, f.Name);
         // Written as "format, start, end"; ParseRecentFormat splits it at the commas.
         put(kFileFormat + n, num(f.Format) + ", " + num(f.Start) + ", " + num(f.End));
       }
     }},
    ListRow<&ProgramOptions::Directories, kMaxDirectoryHistory>(kFiles, "Directory"),
    {kFiles, "Reload type", KS_LIMITS(option_limits::kReloadType), KS_FIELD(Load.ReloadType)},
    {kFiles, "WatchMode", Form::kOneZero, 0, 0, 0, KS_FIELD(Load.WatchMode)},
    // The configuration file itself; the program does not read it back.
    {kOther, "Latest project", Form::kCustom, 0, 0, 0, nullptr, nullptr, nullptr,
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       // A write-only row: its read is null, so loading skips it, and LoadOptions sets
       // LatestProject to the loaded file instead.
       put(r.key, o.LatestProject);
     }},
    // Read for the project extension; always written empty.
    {kOther, "Project Mask", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       std::string mask = read(r.key);
       if (mask.empty()) mask = kDefaultProjectExtension;
       // An empty value gives the default extension; a value holding "*" or "?" is ignored and the
       // current extension stays. The row is written empty, so the next load takes the default.
       if (mask.find_first_of("*?") == std::string::npos) o.ProjectExtension = mask;
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions&) { put(r.key, ""); }},
    {kOther, "Check file association", Form::kOneZero, 0, 0, 1, KS_FIELD(CheckFileAssociation)},
    {kOther, "Sound", KS_LIMITS(option_limits::kSound), KS_FIELD(SoundType)},
    {kOther, "External editor", Form::kCustom, 0, 0, 0, nullptr, nullptr,
     [](const OptionRow& r, const auto& read, ProgramOptions& o) {
       o.ExternalEditor = read(r.key);
       // An empty value gives the default editor.
       if (o.ExternalEditor.empty()) o.ExternalEditor = kDefaultExternalEditor;
     },
     [](const OptionRow& r, const auto& put, const ProgramOptions& o) {
       put(r.key, o.ExternalEditor);
     }},
    {kOther, "Main buttons visible", Form::kOneZero, 0, 0, 1, KS_FIELD(MainButtonsVisible)},
    {kOther, "Split buttons visible", Form::kOneZero, 0, 0, 1, KS_FIELD(SplitButtonsVisible)},
    {kOther, "Flat tool buttons", Form::kOneZero, 0, 0, 1, KS_FIELD(FlatToolButtons)},
    {kOther, "Tool buttons hint", Form::kOneZero, 0, 0, 1, KS_FIELD(ToolButtonsHint)},
    {kOther, "Tool buttons hint delay", KS_LIMITS(option_limits::kHintDelay), KS_FIELD(HintDelay)},
    {kOther, "Incremental download", Form::kOneZero, 0, 0, 0, KS_FIELD(IncrementalDownload)},
};

#undef KS_FIELD
#undef KS_LIMITS

}  // namespace

void LoadOptions(ConfigStore& store, const std::string& file, const std::string& program_dir,
                 ProgramOptions& o) {
  // Set first, so that every read below goes to `file`.
  store.SetFileName(file);
  for (const OptionRow& r : kRows) {
    // The reader is bound to the row's section, so a custom row's extra keys are read from that
    // same section.
    const auto read = [&store, &r](const char* key) {
      return store.ReadConfigValue(r.section, key);
    };
    if (r.form == Form::kCustom) {
      if (r.read != nullptr) r.read(r, read, o);
      continue;
    }
    const std::string text = read(r.key);
    switch (r.form) {
      case Form::kNumber: r.set(o, IntOr(text, r.lo, r.hi, r.def)); break;
      // With default 1, anything but "0" is on, even a missing key; with default 0, only "1" is
      // on. A missing "Check file association" loads as on, and a missing "Incremental download"
      // loads as off.
      case Form::kOneZero: r.set(o, r.def != 0 ? text != "0" : text == "1"); break;
      case Form::kYesNo:
        // Only "Y" changes the option; anything else keeps the value `o` already had.
        if (text == "Y") r.set(o, 1);
        break;
      case Form::kCustom: break;
    }
  }
  // The help name read above becomes a path in the program folder.
  o.HelpFile = InFolder(program_dir, o.HelpFile);
  // Only the first history entry is tried, and only when it still exists as a directory.
  if (o.StartupDirFromHistory && !o.Directories.empty() && DirectoryExists(o.Directories.front()))
    o.StartupDirectory = o.Directories.front();
  // The loaded file becomes the latest project.
  o.LatestProject = file;
}

bool SaveOptions(ConfigStore& store, const std::string& file, const ProgramOptions& o) {
  store.SetFileName(file);
  // Created after the file name is set; every write below goes through the store while the batch
  // lives, and Commit decides the result.
  ConfigBatch batch(store);
  // A copy, so that LatestProject is written as the target file without changing the caller's
  // options.
  ProgramOptions saved = o;
  saved.LatestProject = file;
  for (const OptionRow& r : kRows) {
    const auto put = [&store, &r](const std::string& key, const std::string& value) {
      store.WriteConfigValue(r.section, key, value);
    };
    switch (r.form) {
      // Numbers are written in decimal as they stand, without clamping.
      case Form::kNumber: put(r.key, std::to_string(r.get(saved))); break;
      case Form::kOneZero: put(r.key, OneZero(r.get(saved) != 0)); break;
      case Form::kYesNo: put(r.key, r.get(saved) != 0 ? "Y" : "N"); break;
      case Form::kCustom:
        if (r.write != nullptr) r.write(r, put, saved);
        break;
    }
  }
  return batch.Commit();
}

}  // namespace ks
