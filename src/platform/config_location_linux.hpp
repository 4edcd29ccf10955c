#pragma once

#include <functional>
#include <string>

#include "settings/config_location.hpp"

namespace ks {

// Where this process keeps its configuration (and finds its data files),
// from /proc/self/exe, KESTROSIM_HOME, XDG_CONFIG_HOME and HOME; an installed
// program without data files beside it finds them in the installed data
// folder (<prefix>/share/kestrosim beside <prefix>/bin). Creates the
// per-user configuration folder (mode 0700) when that is the one chosen.
ConfigLocation CurrentConfigLocation();

// The same for given inputs: resolves the location, creates the per-user
// folder when it is the one chosen and, when the per-user file does not
// exist yet, starts it as a copy of the file beside the program (mode 0600;
// a file that appears meanwhile is left as it is). When that copy cannot be
// made (no per-user folder can be written), the file beside the program is
// the one used: it is read, though it cannot be saved.
ConfigLocation PrepareConfigLocation(
    const ConfigLocationInputs& in, const std::function<bool(const std::string&)>& folder_writable);

// The configuration file of this process.
std::string ConfigFileName();

}  // namespace ks
