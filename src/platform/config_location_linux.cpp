#include "platform/config_location_linux.hpp"

#include <fcntl.h>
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

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyAll(int from, int to) {
  char block[8192];
  for (;;) {
    const ssize_t n = ::read(from, block, sizeof block);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, block + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// Copies `from` to `to` through a temporary file beside `to`, which is then
// linked to its name: `to` is never half-written, and a file created there
// meanwhile (another instance, another copy) wins.
void CopyWhenMissing(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  std::string temp = to + ".XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return;
  }
  const bool copied = CopyAll(in, out) && ::fsync(out) == 0;
  ::close(in);
  const bool closed = ::close(out) == 0;
  if (copied && closed) (void)::link(temp.c_str(), to.c_str());
  ::unlink(temp.c_str());
}

}  // namespace

ConfigLocation PrepareConfigLocation(
    const ConfigLocationInputs& in,
    const std::function<bool(const std::string&)>& folder_writable) {
  ConfigLocation loc = ResolveConfigLocation(
      in, folder_writable, DataFolderLookup{InstalledDataFolder, &HoldsDataFiles}, IsRegularFile);
  if (loc.per_user) {
    const std::string folder = loc.file.substr(0, loc.file.rfind('/'));
    MakeFolder(folder.substr(0, folder.rfind('/')));
    MakeFolder(folder);
    if (!loc.seed.empty()) CopyWhenMissing(loc.seed, loc.file);
    // No per-user file could be made (no home, a read-only one): the
    // settings beside the program are read there, though not saved.
    if (!loc.seed.empty() && !IsRegularFile(loc.file)) {
      loc.file = std::move(loc.seed);
      loc.seed.clear();
      loc.per_user = false;
    }
  }
  return loc;
}

ConfigLocation CurrentConfigLocation() {
  ConfigLocationInputs in;
  std::error_code ec;
  in.program_path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  in.home_override = Env("KESTROSIM_HOME");
  in.xdg_config_home = Env("XDG_CONFIG_HOME");
  in.home = Env("HOME");
  return PrepareConfigLocation(
      in, [](const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; });
}

std::string ConfigFileName() {
  return CurrentConfigLocation().file;
}

}  // namespace ks
