#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/config_file_io.hpp"

namespace ks {

// The key/value engine of the configuration file: named sections of
// key=value lines, read through a window over the beginning of the file and
// written by replacing the whole file.
class ConfigStore {
 public:
  // The read window: the file's path, "[endoffilename]", CR LF, CR LF, as much
  // of the file as fits, and a terminating zero.
  static constexpr std::size_t kReadWindow = 12002;
  // Files larger than this are not rewritten (the write fails, the file stays).
  static constexpr std::size_t kMaxWriteSize = 16u << 20;

  explicit ConfigStore(ConfigFileIo& io) : io_(io) {}
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // The file all reads and writes go to.
  void SetFileName(std::string file) { file_ = std::move(file); }
  const std::string& FileName() const { return file_; }

  // Value of `key` in `section` (case-sensitive section header, any case of
  // the key), trimmed; empty when the file, section or key is missing.
  std::string ReadConfigValue(std::string_view section, std::string_view key);

  // Writes key=value into `section` (section matched trimmed, any case),
  // creating the section or the file when missing. False when nothing was
  // written; the file is then unchanged. Inside a batch the change is only
  // collected and the result tells whether it could be.
  bool WriteConfigValue(std::string_view section, std::string_view key, std::string_view value);

  // A batch collects writes and stores them with one replacement of the
  // file: either all of them reach the file or none.
  void BeginBatch();
  bool CommitBatch();
  bool InBatch() const { return batch_; }

 private:
  bool LoadForWrite(std::string& content);
  void Refill();

  ConfigFileIo& io_;
  std::string file_;

  // Read window and what it was filled from.
  std::string window_;
  std::size_t file_start_ = 0;
  std::string window_file_;
  FileStamp window_stamp_;
  bool window_valid_ = false;

  bool batch_ = false;
  bool batch_ok_ = true;
  bool batch_loaded_ = false;
  std::string batch_file_;
  std::string batch_content_;
};

// Closes a batch on every path out of a scope.
class ConfigBatch {
 public:
  explicit ConfigBatch(ConfigStore& store) : store_(store) { store_.BeginBatch(); }
  ~ConfigBatch() {
    if (store_.InBatch()) store_.CommitBatch();
  }
  bool Commit() { return store_.CommitBatch(); }
  ConfigBatch(const ConfigBatch&) = delete;
  ConfigBatch& operator=(const ConfigBatch&) = delete;

 private:
  ConfigStore& store_;
};

}  // namespace ks
