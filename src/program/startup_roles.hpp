#pragma once

// The roles the main controller's start and close reach: the command line,
// the port driver and the shared registry, the configuration file, and the
// description of the system for the welcome block.

#include <optional>
#include <string>
#include <vector>

#include "common/sinks.hpp"
#include "common/system_description.hpp"
#include "hw/port_driver_role.hpp"
#include "settings/config_role.hpp"
#include "shell/command_line_role.hpp"
#include "shell/program_state.hpp"
#include "texts/text_service.hpp"

namespace ks {

namespace emu {
class VirtualLptBus;
}
class CommandLine;
class ConfigFileIo;
class ConfigStore;
class Detection;
class PortSystem;
class SerialPortNames;

// KESTROSIM_SERIAL_PORTS, nullopt when it is not set.
std::optional<std::string> SerialPortsVariable();

class CommandLinePart final : public CommandLineRole {
 public:
  CommandLinePart(CommandLine& command_line, const ProgramOptions& options, Detection& detection)
      : command_line_(command_line), options_(options), detection_(detection) {}

  void ParseCommandLine(bool refill) override;
  void ReadAutoSwitches() override;
  bool CompanionSwitchGiven() override;

 private:
  CommandLine& command_line_;
  const ProgramOptions& options_;
  Detection& detection_;
};

class PortDriverPart final : public PortDriverRole {
 public:
  // What the registry finds broken in its shared objects and mends goes to
  // `log`.
  PortDriverPart(PortSystem& ports, LogSink& log, const TextService& texts,
                 const ProgramState& state, emu::VirtualLptBus* virtual_bus);

  bool RegisterApplication() override;
  std::string StartRefusal() override;
  void UnregisterApplication() override;
  void UseInertPortRoutines() override;
  void InitPortRoutines() override;
  bool IsNtFamily() override { return true; }

 private:
  PortSystem& ports_;
  LogSink& log_;
  const TextService& texts_;
  const ProgramState& state_;
  emu::VirtualLptBus* virtual_bus_;
};

class ConfigPart final : public ConfigRole {
 public:
  // `serial_names` is replaced when the configuration names serial devices;
  // `system_serial` are the system's serial devices.
  ConfigPart(ConfigStore& store, ConfigFileIo& io, SerialPortNames& serial_names,
             const std::vector<std::string>& system_serial, std::string program_dir,
             ProgramState& state, LogSink& log, const TextService& texts)
      : log_(log),
        texts_(texts),
        store_(store),
        io_(io),
        serial_names_(serial_names),
        system_serial_(system_serial),
        program_dir_(std::move(program_dir)),
        state_(state) {}

  bool LoadOptions(const std::string& file, ProgramOptions& options) override;
  int ReadCommonBlock(const std::string& file) override;
  bool SaveOptions(const std::string& file, const ProgramOptions& options) override;
  bool SaveSimulatorConfig(const std::string& file) override;

 private:
  // Names in the log the entries of `file` that lie beyond what is read.
  void ReportUnreadSettings(const std::string& file);

  LogSink& log_;
  const TextService& texts_;
  ConfigStore& store_;
  ConfigFileIo& io_;
  SerialPortNames& serial_names_;
  const std::vector<std::string>& system_serial_;
  std::string program_dir_;
  ProgramState& state_;
};

class SystemPart final : public SystemDescription {
 public:
  // `measure_ms`: how long the processor's clock is measured; 0 leaves the
  // frequency out.
  SystemPart(const TextService& texts, int measure_ms) : texts_(texts), measure_ms_(measure_ms) {}
  std::string ProcessorText() override;
  std::string SystemText() override;

 private:
  const TextService& texts_;
  int measure_ms_;
};

}  // namespace ks
