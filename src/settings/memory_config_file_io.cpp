/*
 * Implements ConfigFileIo on in-memory maps. `files` holds the contents, stamps_ holds a counter
 * value per path that Touch raises, and open_ tracks the temp files that CreateTempBeside opens
 * until Close. A write cycle creates a temp, appends to it through Write, closes it and renames it
 * over the target, which moves the contents and gives the target a new stamp.
 */
#include "settings/memory_config_file_io.hpp"

namespace ks {

FileStamp MemoryConfigFileIo::Stamp(const std::string& path) {
  FileStamp s;
  const auto it = files.find(path);
  if (it == files.end()) return s;
  s.exists = true;
  s.size = it->second.size();
  // A file placed in `files` directly, without Touch, gets stamp 0 here.
  s.mtime_ns = stamps_[path];
  return s;
}

ReadStatus MemoryConfigFileIo::ReadPrefix(const std::string& path, std::size_t limit,
                                          std::string& out) {
  out.clear();
  const auto it = files.find(path);
  if (it == files.end()) return ReadStatus::kMissing;
  // substr stops at the end, so a limit larger than the file returns all of it.
  out = it->second.substr(0, limit);
  return ReadStatus::kRead;
}

int MemoryConfigFileIo::CreateTempBeside(const std::string& path, std::string& temp_path) {
  const int h = next_handle_++;
  // Handles count up from 1, so temp names never repeat: "cfg.ini" gives "cfg.ini.tmp1", then
  // "cfg.ini.tmp2".
  temp_path = path + ".tmp" + std::to_string(h);
  files[temp_path].clear();
  Touch(temp_path);
  open_[h] = temp_path;
  return h;
}

bool MemoryConfigFileIo::Write(int handle, std::string_view data) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return false;
  files[it->second].append(data);
  return true;
}

bool MemoryConfigFileIo::Close(int handle) {
  return open_.erase(handle) == 1;
}

bool MemoryConfigFileIo::Rename(const std::string& from, const std::string& to) {
  // Renaming a file onto itself succeeds only when it exists, and it changes nothing, not even the
  // stamp.
  if (from == to) return files.count(from) == 1;
  const auto it = files.find(from);
  if (it == files.end()) return false;
  files[to] = std::move(it->second);
  files.erase(from);
  stamps_.erase(from);
  Touch(to);
  return true;
}

bool MemoryConfigFileIo::Remove(const std::string& path) {
  stamps_.erase(path);
  return files.erase(path) == 1;
}

}  // namespace ks
