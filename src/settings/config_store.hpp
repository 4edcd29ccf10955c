#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/config_file_io.hpp"

namespace ks {

// The key/value engine of the configuration file: named sections of
// key=value lines, read through a window over the beginning of the file and
// written by replacing the whole file.
class ConfigStore {
 public:
  // Reading sees only the beginning of the file, as files of this format
  // always have been read: a window of this many bytes holds the file's
  // path, "[endoffilename]", CR LF, CR LF, as much of the file as fits, and a
  // terminating zero. EntriesBeyondReadLimit names what that leaves out.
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
  // the key), trimmed; empty when the file, section or key is missing or lies
  // beyond the read limit. Lines may end with CR LF or LF.
  std::string ReadConfigValue(std::string_view section, std::string_view key);

  // How many bytes of the file reading takes (ReadLimit), and the entries of
  // the file that a read misses because they lie beyond them, as "[section]
  // key" in file order (empty when the whole file is read). A line the limit
  // cuts is not read at all, so that no value is read cut short.
  std::size_t ReadLimit() const;
  std::vector<std::string> EntriesBeyondReadLimit();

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

  // The part of the file reading sees, and what it was filled from.
  std::string window_;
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
