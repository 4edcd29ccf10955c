#pragma once

#include <functional>
#include <string>

namespace ks {

// What decides where the configuration file lives.
struct ConfigLocationInputs {
  std::string program_path;     // the running program's full path
  std::string home_override;    // KESTROSIM_HOME: the program folder for data and configuration
  std::string xdg_config_home;  // XDG_CONFIG_HOME
  std::string home;             // HOME
};

// Where an installed program's data files are: `installed` is their folder
// as seen from the program's folder (for example "../share/kestrosim"), and
// `holds_data_files` says whether a folder holds them.
struct DataFolderLookup {
  std::string installed;
  std::function<bool(const std::string&)> holds_data_files;
};

struct ConfigLocation {
  std::string program_folder;  // where the program's data files are
  std::string file;            // the configuration file
  bool per_user = false;  // the file is in the per-user folder (the program folder is not writable)
  // The configuration file beside the program that a per-user file not yet
  // written starts as a copy of; empty when there is nothing to copy.
  std::string seed;
};

// The configuration file is the program's file name with the extension
// ".INI" (kestrosim.INI), in the program folder when `folder_writable` says
// it can be written there, else in the per-user configuration folder
// ($XDG_CONFIG_HOME/kestrosim or $HOME/.config/kestrosim).
//
// The data files are in KESTROSIM_HOME when it is set, else beside the
// program; when they are not there but in the installed data folder that
// `data` names, that folder is the program folder for them. The
// configuration file stays beside the program (or in the per-user folder).
//
// A per-user file that `file_exists` does not know yet starts from the file
// beside the program when that one exists (an administrator's settings for
// everyone).
ConfigLocation ResolveConfigLocation(
    const ConfigLocationInputs& in, const std::function<bool(const std::string&)>& folder_writable,
    const DataFolderLookup& data = {},
    const std::function<bool(const std::string&)>& file_exists = {});

}  // namespace ks
