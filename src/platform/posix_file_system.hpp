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

// Writes `size` bytes as the whole new contents of `path` the way the
// program saves its files (PosixFileSystem::CreateOutput and Commit): never
// through a link planted beside the target. False with `why` (the system's
// reason) when it fails; the target is then as it was.
bool WriteFileAsSaved(const std::string& path, const void* data, std::size_t size,
                      std::string& why);

}  // namespace ks
