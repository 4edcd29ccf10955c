#pragma once

#include <map>
#include <string>

#include "settings/config_file_io.hpp"

namespace ks {

// Configuration files kept in memory, for tests and fuzz targets. Every
// change of a file gives it a new stamp.
class MemoryConfigFileIo : public ConfigFileIo {
 public:
  std::map<std::string, std::string> files;

  // Marks `path` as changed by someone else (a new stamp, same contents).
  void Touch(const std::string& path) { stamps_[path] = ++clock_; }
  void Put(const std::string& path, std::string content) {
    files[path] = std::move(content);
    Touch(path);
  }

  FileStamp Stamp(const std::string& path) override;
  ReadStatus ReadPrefix(const std::string& path, std::size_t limit, std::string& out) override;
  int CreateTempBeside(const std::string& path, std::string& temp_path) override;
  bool Write(int handle, std::string_view data) override;
  bool Sync(int) override { return true; }
  bool Close(int handle) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

 private:
  std::map<std::string, std::int64_t> stamps_;
  std::map<int, std::string> open_;  // handle -> temp path
  std::int64_t clock_ = 0;
  int next_handle_ = 1;
};

}  // namespace ks
