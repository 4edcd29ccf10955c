/*
 * Declares the ConfigFileIo implementation for the real file system. Each override is a thin
 * wrapper around the matching system calls, and handles are plain file descriptors.
 */
#pragma once

#include "settings/config_file_io.hpp"

namespace ks {

// The configuration file operations on the real file system.
class PosixConfigFileIo : public ConfigFileIo {
 public:
  FileStamp Stamp(const std::string& path) override;
  ReadStatus ReadPrefix(const std::string& path, std::size_t limit, std::string& out) override;
  std::string ReplaceTarget(const std::string& path) override;
  bool MayReplace(const std::string& path) override;
  bool MayCreateBeside(const std::string& path) override;
  // Returns the new descriptor, or -1, and puts the temporary file's name in temp_path.
  int CreateTempBeside(const std::string& path, std::string& temp_path) override;
  bool Write(int handle, std::string_view data) override;
  bool Sync(int handle) override;
  bool Close(int handle) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  void SyncFolderOf(const std::string& path) override;
};

}  // namespace ks
