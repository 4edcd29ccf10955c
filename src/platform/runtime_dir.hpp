#pragma once

#include <string>

#include "shell/run_marker.hpp"

namespace ks {

// The per-user directory for the program's temporary files:
// $XDG_RUNTIME_DIR/kestrosim when XDG_RUNTIME_DIR names a directory owned by
// this user, else /tmp/kestrosim-<uid>. It is created with mode 0700 and
// accepted only when it is a real directory (not a link) owned by this user
// with no access for others. Empty when no such directory can be had.
std::string PerUserRuntimeDir();

// The same rule below a given base (for tests): `base`/`name`.
std::string EnsurePrivateDir(const std::string& path);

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
