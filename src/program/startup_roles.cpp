/*
 * Carries out the start and close roles against the real objects. The command-line part parses
 * switches and hands them to detection. The port-driver part registers this process with the
 * shared registry and logs what the registry reports. The config part loads the options and then
 * rebuilds the serial port names from the "Serial ports" section, logging any problems. The system
 * part passes the description calls through. ParseCommandLine reads the special port address from
 * the options it was given, so those options must already be loaded when it runs.
 */
#include "program/startup_roles.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "hw/detection.hpp"
#include "hw/serial_names.hpp"
#include "ipc/shared_object_repair.hpp"
#include "platform/port_system.hpp"
#include "platform/system_info.hpp"
#include "program/virtual_dump.hpp"
#include "settings/common_block.hpp"
#include "settings/config_file_io.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/command_line.hpp"

namespace ks {

// A variable that is set but empty still gives an empty string; only an unset variable gives
// nullopt.
std::optional<std::string> SerialPortsVariable() {
  const char* v = std::getenv("KESTROSIM_SERIAL_PORTS");
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// --- command line ----------------------------------------------------------------

void CommandLinePart::ParseCommandLine(bool refill) {
  (void)refill;  // the table is filled once; later calls re-read the switches
  // The order matters here. The configured special address reaches the command line before it
  // parses, and detection receives the switches only after the parse has filled them.
  command_line_.SetConfiguredSpecialAddress(options_.SpecialPort.Address);
  command_line_.ParseCommandLine();
  // Detection gets the address of the command line's Switches, not a copy, together with whether
  // any setup switches were present.
  detection_.SetStartupSwitches(&command_line_.Switches, command_line_.HasSetupSwitches());
}

void CommandLinePart::ReadAutoSwitches() {
  command_line_.ReadAutoSwitches();
  // The extra LPT addresses are only known once the automatic switches have been read, so
  // detection receives them here.
  detection_.SetExtraLptAddresses(command_line_.ExtraLptAddresses);
}

bool CommandLinePart::CompanionSwitchGiven() {
  // Any non-empty companion tag counts as given, and an empty tag counts as absent.
  return !command_line_.Switches.CompanionTag.empty();
}

// --- registry and ports ------------------------------------------------------------

PortDriverPart::PortDriverPart(PortSystem& ports, LogSink& log, const TextService& texts,
                               const ProgramState& state, emu::VirtualLptBus* virtual_bus)
    : ports_(ports), log_(log), texts_(texts), state_(state), virtual_bus_(virtual_bus) {
  // The hook captures this, so each repair the registry reports becomes a translated log line
  // through this part.
  ports_.Registry().SetRepairHook(
      [this](const SharedObjectRepair& r) { log_.LogLine(RepairText(texts_, r)); });
}

bool PortDriverPart::RegisterApplication() {
  // The process id identifies this program to the registry. A registry note is logged whether the
  // driver became active or not.
  const bool active = ports_.Start(static_cast<std::int32_t>(getpid()));
  if (!ports_.RegistryNote().empty()) log_.LogLine(ports_.RegistryNote());
  return active;
}

// An empty result means the start may go on. Only a refusal produces the translated message, with
// the registry's note put in place of %s.
std::string PortDriverPart::StartRefusal() {
  if (!ports_.RegistryRefused()) return {};
  return FormatText(texts_.Translate("The shared application registry cannot be used: %s.\\nThe "
                                     "parallel ports cannot be shared safely with the programs "
                                     "that use it; the program ends."),
                    ports_.RegistryNote());
}

void PortDriverPart::UnregisterApplication() {
  // Only a program that came up has units to show; a second start that
  // handed its switches on would overwrite the dump of the first.
  if (state_.ready) DumpVirtualUnits(virtual_bus_);
  // Stop runs whether or not the program came up; only the dump depends on state_.ready.
  ports_.Stop();
}

void PortDriverPart::UseInertPortRoutines() {
  ports_.Io().BindInert();
}

void PortDriverPart::InitPortRoutines() {
  ports_.Ports().EnumerateLptPorts();
}

// --- configuration -------------------------------------------------------------------

bool ConfigPart::LoadOptions(const std::string& file, ProgramOptions& options) {
  // On error, current_path(ec) sets ec and returns an empty path instead of throwing, so
  // StartupDirectory is left empty.
  std::error_code ec;
  options.StartupDirectory = std::filesystem::current_path(ec).string();
  ks::LoadOptions(store_, file, program_dir_, options);
  // Serial devices named in the configuration come before the others.
  std::map<std::string, std::string> configured;
  // The store is pointed at file for the COM reads below.
  store_.SetFileName(file);
  // The keys are COM1 to COM16, and missing or empty entries are skipped. For example,
  // COM3=/dev/ttyUSB0 gives configured["COM3"] = "/dev/ttyUSB0".
  for (int n = 1; n <= 16; ++n) {
    const std::string key = "COM" + std::to_string(n);
    if (std::string dev = store_.ReadConfigValue("Serial ports", key); !dev.empty())
      configured[key] = dev;
  }
  // With no configured entries, serial_names_ keeps the value it was constructed with. Otherwise
  // it is rebuilt from the map, the KESTROSIM_SERIAL_PORTS variable and the system's devices.
  if (!configured.empty())
    serial_names_ = SerialPortNames(configured, SerialPortsVariable(), system_serial_);
  // A network line whose address does not parse is refused here, where it
  // is named, rather than when a scan tries it.
  for (const std::string& problem : serial_names_.Problems())
    log_.LogLine(texts_.Translate("Serial port setting refused: ") + problem);
  ReportUnreadSettings(file);
  // This only logs: a file that cannot be replaced does not stop the load.
  if (!MayReplaceFileContents(io_, file))
    log_.LogLine(FormatText(
        texts_.Translate("The settings file \"%s\" cannot be written: settings will not be saved."),
        file));
  // The result is true in every case; problems are reported only in the log.
  return true;
}

void ConfigPart::ReportUnreadSettings(const std::string& file) {
  const std::vector<std::string> unread = store_.EntriesBeyondReadLimit();
  if (unread.empty()) return;
  // A file far too long would flood the log: the first names and the count.
  constexpr std::size_t kNamed = 20;
  std::string names;
  // Only the first kNamed names are joined, with ", " between them.
  for (std::size_t i = 0; i < unread.size() && i < kNamed; ++i)
    names.append(i ? ", " : "").append(unread[i]);
  // With 23 unread entries, 20 names are listed followed by ", ...", and the count reads 23. With
  // 20 or fewer, every name is listed.
  if (unread.size() > kNamed) names += ", ...";
  log_.LogLine(
      FormatText(texts_.Translate("Settings beyond the first %s bytes of \"%s\" are not read (%s "
                                  "in all): %s"),
                 std::to_string(store_.ReadLimit()), file, std::to_string(unread.size()), names));
}

int ConfigPart::ReadCommonBlock(const std::string& file) {
  // The block is read into state_.options, not into an options argument.
  return ks::ReadCommonBlock(io_, file, state_.options);
}

bool ConfigPart::SaveOptions(const std::string& file, const ProgramOptions& options) {
  return ks::SaveOptions(store_, file, options);
}

bool ConfigPart::SaveSimulatorConfig(const std::string& file) {
  // The simulator records are saved together with the special port setting from the options.
  return ks::SaveSimulatorConfig(store_, file, state_.sims, state_.options.SpecialPort);
}

// --- system --------------------------------------------------------------------------

std::string SystemPart::ProcessorText() {
  // When measure_ms_ is 0, the frequency is left out.
  return ks::ProcessorText(texts_, measure_ms_);
}

std::string SystemPart::SystemText() {
  return ks::SystemText();
}

}  // namespace ks
