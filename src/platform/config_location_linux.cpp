#include "platform/config_location_linux.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/install_dirs.hpp"

namespace ks {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The manufacturer file is the one data file the program cannot start without.
bool HoldsDataFiles(const std::string& folder) {
  return ::access((folder + "/sim.mfr").c_str(), R_OK) == 0;
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

ConfigLocation CurrentConfigLocation() {
  ConfigLocationInputs in;
  std::error_code ec;
  in.program_path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  in.home_override = Env("KESTROSIM_HOME");
  in.xdg_config_home = Env("XDG_CONFIG_HOME");
  in.home = Env("HOME");
  ConfigLocation loc = ResolveConfigLocation(
      in, [](const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; },
      DataFolderLookup{InstalledDataFolder, &HoldsDataFiles});
  if (loc.per_user) {
    const std::string folder = loc.file.substr(0, loc.file.rfind('/'));
    MakeFolder(folder.substr(0, folder.rfind('/')));
    MakeFolder(folder);
  }
  return loc;
}

std::string ConfigFileName() {
  return CurrentConfigLocation().file;
}

}  // namespace ks
