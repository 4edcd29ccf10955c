#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/sinks.hpp"
#include "files/file_types.hpp"
#include "files/recognition.hpp"
#include "files/transfer.hpp"

namespace ks {

// The active logical simulator's device window in buffer units (BufStart and
// BufStart + EPROM size - 1), for the checksum log line, and the last device
// address it downloads (DevEnd), which bounds a reload's range; `active`
// false when no logical simulator is active (the line is then left out and
// reloads reach to the buffer's end).
struct DeviceWindow {
  bool active = false;
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t last_device_address = 0;
};

// A recent-file entry.
struct RecentFileEntry {
  std::string name;
  FileFormat format = kFormatBinary;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// What the rest of the program supplies to loads and saves.
class FileHost {
 public:
  virtual ~FileHost() = default;
  virtual DeviceWindow ActiveDevice() = 0;
  // The recent-file list: add a transferred file; read entry 1..7.
  virtual void RecordRecentFile(const RecentFileEntry& entry) = 0;
  virtual bool RecentFile(int index, RecentFileEntry& entry) = 0;
  // The file dialogs' directory history: a folder a load or save used.
  virtual void AddToDirectoryHistory(const std::string& dir) = 0;
  // Start-up directory of the file dialogs.
  virtual std::string StartupDirectory() = 0;
  // Caption of the reload question: the program's file name without extension.
  virtual std::string ProgramName() = 0;
};

// Data files without the program around them (the converter, fuzz targets):
// no active device window, no recent files, no directory history, and the
// current directory to start in.
class NullFileHost final : public FileHost {
 public:
  DeviceWindow ActiveDevice() override { return {}; }
  void RecordRecentFile(const RecentFileEntry&) override {}
  bool RecentFile(int, RecentFileEntry&) override { return false; }
  void AddToDirectoryHistory(const std::string&) override {}
  std::string StartupDirectory() override { return "."; }
  std::string ProgramName() override { return "kestrosim"; }
};

// Loads and saves of data files, the record of the current file and its
// change watch.
class DataFiles {
 public:
  DataFiles(FileServices& services, LogSink& log, FileHost& host, FileLoadOptions& options)
      : sv_(services), log_(log), host_(host), options_(options) {}

  // Dispatch to the format's loader/saver; start and end in buffer units.
  TransferResult LoadFileIntoBuffer(const std::string& name, FileFormat format, std::int32_t start,
                                    std::int32_t end);
  // `ask_overwrite` false when the save dialog has already confirmed it.
  TransferResult SaveBufferToFile(const std::string& name, FileFormat format, std::int32_t start,
                                  std::int32_t end, bool ask_overwrite = true);
  // Automatic recognition, with the progress window (and its Cancel) for a
  // file that keeps it reading.
  Recognition Recognize(const std::string& name);
  // A refused file: what was wrong with it and that nothing was loaded.
  void LogRefusal(const std::string& name, const Recognition& r);
  // Recognition broken off by the user: nothing was loaded.
  void LogRecognitionCancelled();
  // Each ends with the load's result; failed when the file is not there.
  // Entry `index` (1..) of the recent files.
  TransferResult ReloadRecentFile(int index);
  // The current file (failed when there is none).
  TransferResult ReloadCurrentFile();
  TransferResult LoadNamedFile(const std::string& name);
  void RefreshCurrentFileInfo();

  // Bookkeeping after a command's transfer (file info, recent list, history).
  void RecordTransfer(const std::string& name, FileFormat format, std::int32_t start,
                      std::int32_t end, TransferResult result);
  void ClearCurrentFile();
  // The result line; after a load, what the load found before it (why it
  // failed, the start address the file carries, data after its end).
  void LogResult(bool save, TransferResult result);
  // The English text of a load's or save's result, as the log line says it.
  static std::string_view ResultText(bool save, TransferResult result);
  void LogChecksum();
  void LogFileAndFormat(bool save, const std::string& name, FileFormat format);

  FileServices& services() { return sv_; }
  LogSink& log() { return log_; }
  FileHost& host() { return host_; }
  FileLoadOptions& options() { return options_; }
  // The file masks of the options: the dialogs' filters follow them. The
  // format table's own masks while none are set.
  void UseMasks(const FileMasks* masks) { masks_ = masks; }
  const FileMasks& masks() const { return masks_ != nullptr ? *masks_ : kDefaultMasks; }

  TransferState state;
  CurrentFileInfo current;
  LoadedRange loaded;
  DialogMemory dialog;

 private:
  // `file` with its stored range and format; one of the recent files (the
  // progress says so, the file's size is taken again) or the current file.
  TransferResult ReloadFile(const RecentFileEntry& file, bool recent);

  std::string T(std::string_view english) const { return sv_.texts.Translate(english); }

  FileServices& sv_;
  LogSink& log_;
  FileHost& host_;
  FileLoadOptions& options_;
  const FileMasks* masks_ = nullptr;
  // What the buffer held before the load in progress: put back when it fails.
  BufferState::Content before_load_;
  static inline const FileMasks kDefaultMasks{};
};

}  // namespace ks
