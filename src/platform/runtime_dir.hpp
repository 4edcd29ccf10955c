#pragma once

#include <string>

#include "shell/run_marker.hpp"

namespace ks {

// The per-user runtime folder: $XDG_RUNTIME_DIR/kestrosim when
// XDG_RUNTIME_DIR names a folder of this user, else /tmp/kestrosim-<uid>.
// Created with mode 0700 and accepted only when it is a real folder (not a
// link) owned by this user and closed to others; otherwise the result is
// empty and `error` says why.
std::string RuntimeDirectory(std::string& error);
inline std::string PerUserRuntimeDir() {
  std::string error;
  return RuntimeDirectory(error);
}

// Creates `path` with mode 0700 if missing and checks it as above.
bool EnsurePrivateDirectory(const std::string& path, std::string& error);
inline std::string EnsurePrivateDir(const std::string& path) {
  std::string error;
  return EnsurePrivateDirectory(path, error) ? path : std::string();
}

// Where the run marker of the programs of the shared-object tag `tag`
// (SharedObjectTag(), "" for the user's one registry) goes: a folder of its
// own under the runtime folder, so that programs kept apart do not share
// (and remove) one marker. Empty when it cannot be made.
std::string RunMarkerFolder(const std::string& runtime_dir, const std::string& tag);

// Creates `path` as a new empty file, exclusively and without following a
// symbolic link. A stale regular file of this user left at the path (a run
// that did not end cleanly) is replaced. Returns the open descriptor or -1.
int CreateExclusiveFile(const std::string& path);

// The run marker held open from the deferred start until close.
class PosixRunMarker final : public RunMarkerFile {
 public:
  ~PosixRunMarker() override;
  bool Create(const std::string& path) override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool CloseAndDelete() override;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace ks
