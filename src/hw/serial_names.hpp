#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ks {

// The program names serial lines "COM1", "COM2", ...; this maps them to the
// devices behind them. Sources, first match wins:
//   1. the configuration section "Serial ports" (COM1=/dev/ttyUSB0),
//   2. the environment variable KESTROSIM_SERIAL_PORTS ("COM7=/path;COM8=/path");
//      when it is set its ports are the whole list the system reports,
//   3. the system's serial devices in a stable order, numbered from COM1.
class SerialPortNames {
 public:
  // `configured`: COMn -> device from the configuration (keys compared
  // upper-cased). `env`: the variable's value, or nullopt when unset.
  // `system_devices`: device paths as EnumerateSerialDevices returns them.
  SerialPortNames(const std::map<std::string, std::string>& configured,
                  const std::optional<std::string>& env,
                  const std::vector<std::string>& system_devices);

  // Device path of a COM name ("COM3", any case) or a path given as is
  // (a name starting with "/", or a network line's URL); "" when the name
  // is unknown. A device is a path or "rfc2217://HOST:PORT" /
  // "socket://HOST:PORT".
  std::string DevicePath(const std::string& name) const;
  // The serial ports the system reports, in order: "COM1", "COM2", ...
  std::vector<std::string> Ports() const;
  // "COM3 (/dev/ttyUSB0)"; the name alone when its device is unknown.
  std::string Display(const std::string& name) const;
  // The entries refused because their network address does not parse:
  // "COM3=rfc2217://lab7: no port after the host".
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void Add(int n, const std::string& path);

  std::map<int, std::string> devices_;  // COM number -> device
  std::vector<std::string> problems_;
};

// Parses "COM7=/dev/pts/3;COM8=/tmp/unit" into number -> path; entries that
// do not parse are skipped.
std::map<int, std::string> ParseSerialPortList(const std::string& text);

// The COM number of "COM12" (any case), or 0.
int ComNumber(const std::string& name);

}  // namespace ks
