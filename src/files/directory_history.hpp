#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// The file dialogs' directory history: at most 18 folders, newest first.
//
// A folder that does not exist is not added. A folder already listed (letter
// case, surrounding blanks and a trailing separator do not count) moves to the
// front in its new spelling; a new one goes to the front and the oldest falls
// off a full list. Entries are kept without a trailing separator, so the folder
// a load records and the same folder added with the dialog's button are one
// entry. Returns true when the list changed.
bool AddToDirectoryHistory(std::vector<std::string>& history, std::string_view dir,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace ks
