#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// What identifies one version of a file: a change by another program (or by
// our own replacement, which makes a new file) changes at least one field.
struct FileStamp {
  bool exists = false;
  std::int64_t mtime_ns = 0;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

enum class ReadStatus { kRead, kMissing, kFailed };

// The file operations the configuration file needs, so that tests and fuzz
// targets can run on memory or inject failures. The Linux implementation is
// PosixConfigFileIo (platform/posix_config_file_io.hpp).
class ConfigFileIo {
 public:
  virtual ~ConfigFileIo() = default;

  // The stamp of `path`; exists is false when there is no such file.
  virtual FileStamp Stamp(const std::string& path) = 0;
  // Up to `limit` bytes from the start of the regular file `path` into `out`.
  // kMissing when it does not exist, kFailed when it cannot be opened or read
  // or is not a regular file.
  virtual ReadStatus ReadPrefix(const std::string& path, std::size_t limit, std::string& out) = 0;

  // The file a replacement of `path` must write: a symbolic link is
  // followed, so that the link stays and the file it names gets the contents.
  virtual std::string ReplaceTarget(const std::string& path) { return path; }
  // Whether the file at `path` may be replaced: true when there is none yet
  // or the user may write it. A file whose mode grants nobody write access
  // is kept even for a user whom the system would let write it anyway.
  virtual bool MayReplace(const std::string& path) {
    (void)path;
    return true;
  }
  // Whether a new file can be made in the folder of `path`, as the temporary
  // file of a replacement must be.
  virtual bool MayCreateBeside(const std::string& path) {
    (void)path;
    return true;
  }
  // The steps of replacing a file. CreateTempBeside makes a new, exclusively
  // created file in the folder of `path` (with the permissions of `path` when
  // it exists) and gives a handle >= 0, or -1.
  virtual int CreateTempBeside(const std::string& path, std::string& temp_path) = 0;
  virtual bool Write(int handle, std::string_view data) = 0;
  virtual bool Sync(int handle) = 0;  // contents on disk
  virtual bool Close(int handle) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;  // atomic
  virtual bool Remove(const std::string& path) = 0;
  // Makes a finished rename durable; failures are not reported.
  virtual void SyncFolderOf(const std::string& path) { (void)path; }
};

// Replaces the contents of `path` by `content` without a moment in which the
// file is missing or half written: the new contents go to a temporary file in
// the same folder, are flushed to disk and renamed over `path` in one step.
// On any failure `path` is left as it was and the temporary file is removed;
// a file the user may not write (MayReplace) is not replaced.
bool ReplaceFileContents(ConfigFileIo& io, const std::string& path, std::string_view content);

// Whether ReplaceFileContents may replace (or create) `path` as things stand:
// the file may be replaced and its folder takes the temporary file.
bool MayReplaceFileContents(ConfigFileIo& io, const std::string& path);

}  // namespace ks
