#pragma once

#include "files/file_system.hpp"

namespace ks {

// Data files on the local file system. Output goes to a temporary file
// created exclusively beside the target and renamed over it on Commit. A
// target that is a symbolic link is followed to the file it names; one that
// is not a regular file (pipe, device, socket) is refused as access denied.
class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, int& error) override;
  std::int64_t FreeSpace(const std::string& path) override;
  std::int64_t FileSize(const std::string& path) override;
  std::int64_t ModificationTime(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool Remove(const std::string& path) override;
  std::string Resolve(const std::string& path) override;
};

// Maps an errno value to the error numbers the messages distinguish.
int MapErrno(int e);

}  // namespace ks
