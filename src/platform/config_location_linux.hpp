#pragma once

#include <string>

#include "settings/config_location.hpp"

namespace ks {

// Where this process keeps its configuration (and finds its data files),
// from /proc/self/exe, KESTROSIM_HOME, XDG_CONFIG_HOME and HOME; an installed
// program without data files beside it finds them in the installed data
// folder (<prefix>/share/kestrosim beside <prefix>/bin). Creates the
// per-user configuration folder (mode 0700) when that is the one chosen.
ConfigLocation CurrentConfigLocation();

// The configuration file of this process.
std::string ConfigFileName();

}  // namespace ks
