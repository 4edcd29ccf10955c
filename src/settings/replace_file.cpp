/*
 * Replaces a file's contents without touching the target until the last step: the content is
 * written to a temporary file beside it, synced, closed and renamed over it. On any failure the
 * temporary file is removed and false returned.
 */
#include "settings/config_file_io.hpp"

namespace ks {

bool ReplaceFileContents(ConfigFileIo& io, const std::string& link_path, std::string_view content) {
  if (link_path.empty()) return false;
  const std::string path = io.ReplaceTarget(link_path);
  if (!io.MayReplace(path)) return false;
  std::string temp;
  const int h = io.CreateTempBeside(path, temp);
  if (h < 0) return false;
  const bool written = io.Write(h, content) && io.Sync(h);
  const bool closed = io.Close(h);
  if (!written || !closed || !io.Rename(temp, path)) {
    io.Remove(temp);
    return false;
  }
  // The folder is synced after the rename, and its result does not change the outcome.
  io.SyncFolderOf(path);
  return true;
}

bool MayReplaceFileContents(ConfigFileIo& io, const std::string& link_path) {
  if (link_path.empty()) return false;
  const std::string path = io.ReplaceTarget(link_path);
  return io.MayReplace(path) && io.MayCreateBeside(path);
}

}  // namespace ks
