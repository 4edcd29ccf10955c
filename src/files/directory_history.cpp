/*
 * Maintains the folder history: Stored normalizes a folder, and AddToDirectoryHistory moves a
 * case-blind match to the front or inserts a new entry, capping the list.
 */
#include "files/directory_history.hpp"

#include <algorithm>

#include "common/strings.hpp"

namespace ks {
namespace {

constexpr std::size_t kHistorySize = 18;

// The folder as history keeps it: no surrounding blanks, no trailing
// separator (the root stays "/").
std::string Stored(std::string_view dir) {
  std::string_view d = TrimBlanks(dir);
  while (d.size() > 1 && d.back() == '/') d.remove_suffix(1);
  return std::string(d);
}

}  // namespace

bool AddToDirectoryHistory(std::vector<std::string>& history, std::string_view dir,
                           const std::function<bool(const std::string&)>& exists) {
  const std::string entry = Stored(dir);
  if (entry.empty() || !exists(entry)) return false;
  const auto same = std::find_if(history.begin(), history.end(), [&](const std::string& h) {
    return EqualNoCase(Stored(h), entry);
  });
  if (same != history.end()) {
    // Already first in the same spelling: nothing changes, so false.
    if (same == history.begin() && *same == entry) return false;
    history.erase(same);
  } else if (history.size() >= kHistorySize) {
    // A full list of 18 is cut to 17, so the insert brings it back to 18.
    history.resize(kHistorySize - 1);
  }
  history.insert(history.begin(), entry);
  return true;
}

}  // namespace ks
