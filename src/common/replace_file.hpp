#pragma once

#include <string>
#include <string_view>

namespace ks {

// Writes `data` as the whole content of `path`, by way of a new file beside
// it that is then renamed over it: a reader never sees half a file, and a
// link planted at `path` (or at the new file's name) is replaced, never
// written through. False when the file could not be written whole; `path`
// is then as it was.
bool ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace ks
