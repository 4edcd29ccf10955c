#pragma once

#include <string>

namespace ks {

// The per-user runtime folder: $XDG_RUNTIME_DIR/kestrosim, else (unset or
// unusable) /tmp/kestrosim-<uid>. Created with mode 0700; refused (empty result and a
// reason) when it is not a folder owned by this user and closed to others.
std::string RuntimeDirectory(std::string& error);

// Creates `path` with mode 0700 if missing and checks it as above.
bool EnsurePrivateDirectory(const std::string& path, std::string& error);

}  // namespace ks
