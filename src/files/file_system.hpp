#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ks {

// Error numbers of file operations, as the messages tell them apart.
inline constexpr int kErrAccessDenied = 5;      // permission refused
inline constexpr int kErrWriteProtected = 150;  // read-only medium
inline constexpr int kErrNotReady = 152;        // no medium / device gone
inline constexpr int kErrOther = 1;

// A file opened for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to n bytes; 0 at the end of the file, -1 on error with `error` set.
  virtual std::int64_t Read(void* buf, std::size_t n, int& error) = 0;
};

// An output file under construction. Nothing appears under the target name
// until Commit; Discard (or destruction without Commit) removes what was
// written, so a failed save never leaves a half-written file in its place.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const void* buf, std::size_t n, int& error) = 0;
  virtual bool Commit(int& error) = 0;
  virtual void Discard() = 0;
};

// The file operations of loads and saves. The program uses the POSIX
// implementation (platform/posix_file_system.hpp); tests inject failures.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr with `error` set when the file cannot be opened (a directory
  // cannot be opened either).
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path, int& error) = 0;
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path, int& error) = 0;
  // Bytes available to the user in the folder of `path`; -1 when unknown.
  virtual std::int64_t FreeSpace(const std::string& path) = 0;
  // Size of a regular file, -1 when there is none.
  virtual std::int64_t FileSize(const std::string& path) = 0;
  // Modification time in ns since the epoch, -1 when it cannot be read.
  virtual std::int64_t ModificationTime(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Absolute form of a path as found on disk, empty when it is not found.
  virtual std::string Resolve(const std::string& path) = 0;
};

}  // namespace ks
