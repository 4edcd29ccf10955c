#include "common/replace_file.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ks {

bool ReplaceFileContents(const std::string& path, std::string_view data) {
  namespace fs = std::filesystem;
  const std::string tmp = path + ".new";
  std::error_code ec;
  // "x": created anew or not at all, so nothing already there (a link
  // included) is opened. A file left by an earlier run is removed first.
  std::FILE* f = std::fopen(tmp.c_str(), "wbx");
  if (f == nullptr && fs::remove(tmp, ec)) f = std::fopen(tmp.c_str(), "wbx");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const bool closed = std::fclose(f) == 0;
  if (written && closed) fs::rename(tmp, path, ec);
  if (!written || !closed || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace ks
