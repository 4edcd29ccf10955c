#pragma once

// What whole-program tests put into a program folder of their own: the data
// files the program needs, a private runtime folder, and an image in Intel
// HEX; and the clean-up of the shared-memory objects a run left behind.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace ks::test {

// Copies the program's data files from `bin_dir` into `home` and makes its
// runtime folder (owner only, as the program wants it).
inline void FurnishProgramHome(const std::filesystem::path& bin_dir,
                               const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  for (const char* f : {"sim.mfr", "siml_en.msg", "kestro.tpf", "kestro.png", "kestroic.png"})
    fs::copy_file(bin_dir / f, home / f, fs::copy_options::overwrite_existing);
}

// `image` as Intel HEX data records of 16 bytes from address 0 and the end
// record (the image is at most 64 KiB).
inline void WriteIntelHex(const std::filesystem::path& file,
                          const std::vector<std::uint8_t>& image) {
  std::ofstream hex(file, std::ios::binary);
  for (std::size_t a = 0; a < image.size(); a += 16) {
    const std::size_t count = std::min<std::size_t>(16, image.size() - a);
    char line[64];
    unsigned sum = static_cast<unsigned>(count + (a >> 8) + (a & 0xFF));
    int n = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count),
                          static_cast<unsigned>(a));
    for (std::size_t i = 0; i < count; ++i) {
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", image[a + i]);
      sum += image[a + i];
    }
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                  (0x100 - (sum & 0xFF)) & 0xFF);
    hex << line;
  }
  hex << ":00000001FF\r\n";
}

// In a child about to run kestrosim: offscreen, logging to stderr, the
// program folder, runtime and configuration under `home`, the serial ports
// it may see, unattended, and a registry of the test's own.
inline void UseProgramEnvironment(const std::filesystem::path& home, const std::string& registry,
                                  const char* serial_ports = "") {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("KESTROSIM_LOG", "stderr", 1);
  setenv("KESTROSIM_HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("KESTROSIM_SERIAL_PORTS", serial_ports, 1);
  setenv("KESTROSIM_UNATTENDED", "1", 1);
  setenv("KESTROSIM_REGISTRY", registry.c_str(), 1);
}

// Removes this user's shared-memory objects (and semaphores) whose names
// start with the tag `tag` gave them.
inline void RemoveSharedObjects(const std::string& tag) {
  const std::string prefix = "ks" + std::to_string(geteuid()) + "_" + tag;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0 || n.rfind("sem." + prefix, 0) == 0)
      std::filesystem::remove(e.path(), ec);
  }
}

}  // namespace ks::test
