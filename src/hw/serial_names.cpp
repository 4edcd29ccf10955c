/*
 * Builds the map from COM numbers to device paths in two rounds. First, the environment list, when
 * set, replaces the system devices; otherwise the system devices are numbered from 1 in the order
 * given. Second, configured entries overwrite any number they name. Network URLs that fail to
 * parse are refused and recorded as problems. DevicePath, Ports and Display only read that map.
 */
#include "hw/serial_names.hpp"

#include <cctype>

#include "hw/serial_url.hpp"

namespace ks {

int ComNumber(const std::string& name) {
  // "COM" plus one to three digits: "com12" gives 12, while "COM0" and "COM256" give 0.
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])) != "COM"[i])
      return 0;
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n >= 1 && n <= 255 ? n : 0;
}

std::map<int, std::string> ParseSerialPortList(const std::string& text) {
  std::map<int, std::string> out;
  std::size_t start = 0;
  // The loop runs while start is at most the text size, so a last item without a trailing
  // semicolon is still read; an empty item simply has no '='.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) {
      const int n = ComNumber(item.substr(0, eq));
      const std::string path = item.substr(eq + 1);
      // A number given twice keeps the later path.
      if (n != 0 && !path.empty()) out[n] = path;
    }
    start = end + 1;
  }
  return out;
}

SerialPortNames::SerialPortNames(const std::map<std::string, std::string>& configured,
                                 const std::optional<std::string>& env,
                                 const std::vector<std::string>& system_devices) {
  if (env) {
    for (auto& [n, path] : ParseSerialPortList(*env)) Add(n, path);
  } else {
    int n = 1;
    for (const auto& dev : system_devices) devices_[n++] = dev;
  }
  // Configured names override whatever the other sources say.
  for (const auto& [key, path] : configured) {
    const int n = ComNumber(key);
    if (n != 0 && !path.empty()) Add(n, path);
  }
}

void SerialPortNames::Add(int n, const std::string& path) {
  std::string why;
  // A bad network URL also removes whatever device that number already had from an earlier source,
  // so the port disappears instead of keeping the older device.
  if (IsNetworkSerialName(path) && !ParseSerialUrl(path, why)) {
    problems_.push_back("COM" + std::to_string(n) + "=" + path + ": " + why);
    devices_.erase(n);
    return;
  }
  devices_[n] = path;
}

std::string SerialPortNames::DevicePath(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  if (IsNetworkSerialName(name)) return name;
  // Unknown names give number 0; no entry has that number, so the lookup misses and the result is
  // "".
  auto it = devices_.find(ComNumber(name));
  return it == devices_.end() ? std::string() : it->second;
}

std::vector<std::string> SerialPortNames::Ports() const {
  std::vector<std::string> out;
  for (const auto& [n, path] : devices_) out.push_back("COM" + std::to_string(n));
  return out;
}

std::string SerialPortNames::Display(const std::string& name) const {
  const std::string dev = DevicePath(name);
  // A path or URL given directly maps to itself, so it is shown without a repeat in brackets.
  if (dev.empty() || dev == name) return name;
  return name + " (" + dev + ")";
}

}  // namespace ks
