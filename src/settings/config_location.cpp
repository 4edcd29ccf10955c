#include "settings/config_location.hpp"

namespace ks {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string IniName(const std::string& program_path) {
  const auto slash = program_path.rfind('/');
  std::string name = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = "kestrosim";
  return name + ".INI";
}

}  // namespace

ConfigLocation ResolveConfigLocation(const ConfigLocationInputs& in,
                                     const std::function<bool(const std::string&)>& folder_writable,
                                     const std::function<bool(const std::string&)>& file_exists) {
  ConfigLocation loc;
  loc.program_folder = !in.home_override.empty() ? in.home_override : FolderOf(in.program_path);
  const std::string name = IniName(in.program_path);
  if (folder_writable(loc.program_folder)) {
    loc.file = Join(loc.program_folder, name);
    return loc;
  }
  std::string user;
  if (!in.xdg_config_home.empty() && in.xdg_config_home.front() == '/')
    user = Join(in.xdg_config_home, "kestrosim");
  else if (!in.home.empty())
    user = Join(Join(in.home, ".config"), "kestrosim");
  if (user.empty()) {
    loc.file = Join(loc.program_folder, name);  // nowhere better: reads work, writes fail quietly
    return loc;
  }
  loc.file = Join(user, name);
  loc.per_user = true;
  const std::string beside = Join(loc.program_folder, name);
  if (file_exists && !file_exists(loc.file) && file_exists(beside)) loc.seed = beside;
  return loc;
}

}  // namespace ks
