/*
 * Keeps the recent-file list ordered newest first, matching entries by their trimmed, upper-cased
 * full name.
 */
#include "shell/recent_files.hpp"

#include <algorithm>

#include "common/strings.hpp"

namespace ks {
namespace {

std::string Key(std::string_view name) {
  return UpperAscii(TrimBlanks(name));
}

}  // namespace

bool RecordRecentFile(std::vector<RecentFile>& list, const RecentFile& file) {
  if (TrimBlanks(FileNamePart(file.Name)).empty()) return false;
  const std::string key = Key(file.Name);
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const RecentFile& r) { return Key(r.Name) == key; });
  if (found != list.end()) {
    // std::rotate moves the match to the front and keeps the order of the others: recording "b "
    // in [A, B, C] gives [B, A, C].
    std::rotate(list.begin(), found, found + 1);
  } else {
    if (list.size() >= static_cast<std::size_t>(kMaxRecentFiles))
      list.resize(static_cast<std::size_t>(kMaxRecentFiles) - 1);
    list.insert(list.begin(), RecentFile{});
  }
  RecentFile& top = list.front();
  // The stored name is the given one, untrimmed and cut to 255 characters; the call returns true
  // even when nothing else changed.
  top.Name = file.Name.substr(0, 255);
  top.Format = file.Format;
  top.Start = file.Start;
  top.End = file.End;
  return true;
}

}  // namespace ks
