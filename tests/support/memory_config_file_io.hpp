/*
 * Keeps ConfigFileIo's files in a map from path to contents, with a counter as each file's
 * modification stamp; Touch gives a new stamp on every Put, temp creation and rename. Saves go
 * through handles: CreateTempBeside makes an empty temp file, Write appends to it, Close drops the
 * handle and Rename moves the contents to the final path. A folder in read_only_folders refuses
 * temp files.
 */
#pragma once

#include <map>
#include <set>
#include <string>

#include "common/strings.hpp"
#include "settings/config_file_io.hpp"

namespace ks {

// Configuration files kept in memory, for tests and fuzz targets. Every
// change of a file gives it a new stamp.
class MemoryConfigFileIo : public ConfigFileIo {
 public:
  std::map<std::string, std::string> files;
  // Folders that take no new files (a read-only folder).
  std::set<std::string> read_only_folders;

  // Marks `path` as changed by someone else (a new stamp, same contents).
  void Touch(const std::string& path) { stamps_[path] = ++clock_; }
  void Put(const std::string& path, std::string content) {
    files[path] = std::move(content);
    Touch(path);
  }

  FileStamp Stamp(const std::string& path) override;
  ReadStatus ReadPrefix(const std::string& path, std::size_t limit, std::string& out) override;
  bool MayCreateBeside(const std::string& path) override {
    return read_only_folders.count(FolderPart(path)) == 0;
  }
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

// A missing file gets the default stamp. A file put straight into `files` without Put reads stamp
// 0, because stamps_[path] inserts a zero.
inline FileStamp MemoryConfigFileIo::Stamp(const std::string& path) {
  FileStamp s;
  const auto it = files.find(path);
  if (it == files.end()) return s;
  s.exists = true;
  s.size = it->second.size();
  s.mtime_ns = stamps_[path];
  return s;
}

inline ReadStatus MemoryConfigFileIo::ReadPrefix(const std::string& path, std::size_t limit,
                                                 std::string& out) {
  out.clear();
  const auto it = files.find(path);
  if (it == files.end()) return ReadStatus::kMissing;
  // A limit beyond the size returns the whole contents.
  out = it->second.substr(0, limit);
  return ReadStatus::kRead;
}

inline int MemoryConfigFileIo::CreateTempBeside(const std::string& path, std::string& temp_path) {
  if (!MayCreateBeside(path)) return -1;
  const int h = next_handle_++;
  // Handles count up from 1 and are never reused, so the first temp of "a.cfg" is "a.cfg.tmp1".
  temp_path = path + ".tmp" + std::to_string(h);
  files[temp_path].clear();
  Touch(temp_path);
  open_[h] = temp_path;
  return h;
}

inline bool MemoryConfigFileIo::Write(int handle, std::string_view data) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return false;
  files[it->second].append(data);
  return true;
}

// False for an unknown or already closed handle; the temp contents stay in `files`.
inline bool MemoryConfigFileIo::Close(int handle) {
  return open_.erase(handle) == 1;
}

inline bool MemoryConfigFileIo::Rename(const std::string& from, const std::string& to) {
  // Renaming a path onto itself changes nothing and only reports whether it exists. Otherwise the
  // target is overwritten and stamped anew, and the source's stamp is dropped.
  if (from == to) return files.count(from) == 1;
  const auto it = files.find(from);
  if (it == files.end()) return false;
  files[to] = std::move(it->second);
  files.erase(from);
  stamps_.erase(from);
  Touch(to);
  return true;
}

// Drops the stamp as well; the result says whether the file existed.
inline bool MemoryConfigFileIo::Remove(const std::string& path) {
  stamps_.erase(path);
  return files.erase(path) == 1;
}

}  // namespace ks
