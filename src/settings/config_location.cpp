/*
 * Decides where the configuration file lives and which folder holds the data files. The
 * configuration folder is KESTROSIM_HOME when set, else the program's own folder. Without that
 * override, data found only in the installed data folder moves program_folder there. The file name
 * comes from IniName. The file goes in the configuration folder when it is writable, else in a
 * per-user folder, which may get a seed copied from the file beside the program. Checks for
 * writability and existence come in as functions, so callers decide how they are done.
 */
#include "settings/config_location.hpp"

#include <filesystem>

#include "common/strings.hpp"

namespace ks {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // An empty folder gives the bare name, and an existing trailing slash is not doubled: "/a/" and
  // "b" give "/a/b".
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string IniName(const std::string& program_path) {
  const auto slash = program_path.rfind('/');
  // "/usr/bin/kestrosim.bin" gives "kestrosim.INI". A leading dot is kept, so ".rc" gives
  // ".rc.INI". An empty name falls back to "kestrosim".
  std::string name = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = "kestrosim";
  return name + ".INI";
}

// The installed data folder seen from `program_folder`, when it holds the
// data files and the program folder does not.
std::string InstalledDataFolder(const std::string& program_folder, const DataFolderLookup& data) {
  if (data.installed.empty() || !data.holds_data_files || data.holds_data_files(program_folder))
    return {};
  std::filesystem::path installed(data.installed);
  // With program folder "/opt/ks/bin" and "../share/kestrosim", this gives
  // "/opt/ks/share/kestrosim". A trailing slash is dropped unless the folder is "/" itself.
  if (installed.is_relative()) installed = std::filesystem::path(program_folder) / installed;
  std::string folder = installed.lexically_normal().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return data.holds_data_files(folder) ? folder : std::string();
}

}  // namespace

ConfigLocation ResolveConfigLocation(const ConfigLocationInputs& in,
                                     const std::function<bool(const std::string&)>& folder_writable,
                                     const DataFolderLookup& data,
                                     const std::function<bool(const std::string&)>& file_exists) {
  ConfigLocation loc;
  const std::string config_folder =
      !in.home_override.empty() ? in.home_override : FolderPart(in.program_path);
  loc.program_folder = config_folder;
  // With KESTROSIM_HOME set, the data files are taken from there and no installed folder is
  // searched.
  if (in.home_override.empty()) {
    if (std::string installed = InstalledDataFolder(config_folder, data); !installed.empty())
      loc.program_folder = std::move(installed);
  }
  const std::string name = IniName(in.program_path);
  if (folder_writable(config_folder)) {
    loc.file = Join(config_folder, name);
    return loc;
  }
  std::string user;
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
  if (!in.xdg_config_home.empty() && in.xdg_config_home.front() == '/')
    user = Join(in.xdg_config_home, "kestrosim");
  else if (!in.home.empty())
    user = Join(Join(in.home, ".config"), "kestrosim");
  if (user.empty()) {
    loc.file = Join(config_folder, name);  // nowhere better: read here, not saved
    return loc;
  }
  loc.file = Join(user, name);
  loc.per_user = true;
  const std::string beside = Join(config_folder, name);
  // A seed is named only when an existence check is given, the per-user file is absent and the
  // file beside the program exists.
  if (file_exists && !file_exists(loc.file) && file_exists(beside)) loc.seed = beside;
  return loc;
}

}  // namespace ks
