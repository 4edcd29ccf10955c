#pragma once

#include <string>
#include <vector>

#include "settings/program_options.hpp"

namespace ks {

// Adds a loaded or saved file to the recent-file list (newest first, at most
// kMaxRecentFiles): a file already listed (its full name compared trimmed and
// without regard to letter case) moves to the top and takes the new values;
// another one goes on top and the oldest drops out of a full list. A name
// whose name part is empty is ignored. True when the list changed.
bool RecordRecentFile(std::vector<RecentFile>& list, const RecentFile& file);

}  // namespace ks
