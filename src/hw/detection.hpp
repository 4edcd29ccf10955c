#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hw/detection_hooks.hpp"
#include "hw/scan_ports_model.hpp"
#include "sim/sim_records.hpp"

namespace ks {

class PortIo;
class LptPorts;
class SerialPort;
class SerialPortNames;
class DownloadProtocol;
class DownloadSequence;
class LogSink;
class MessageSink;
class DialogService;
class TextService;
class ProgressService;
class BufferState;
class ConfigStore;
struct SpecialPortOption;
struct StartupSwitches;
struct RecentFile;

// What detection works with. `serial` must be the serial port the protocol
// uses.
struct DetectionContext {
  SimulatorState& sims;
  DownloadProtocol& protocol;
  PortIo& io;
  LptPorts& ports;
  SerialPort& serial;
  const SerialPortNames& serial_names;
  LogSink& log;
  MessageSink& messages;
  DialogService& dialogs;
  const TextService& texts;
  ProgressService& progress;
  BufferState& buffer;
  ConfigStore& config;
  SpecialPortOption& special;  // SpecialAddress / SpecialEnabled
};

// The three kinds of scan.
struct ScanKinds {
  bool a_lpt = true, b_lpt = true, b_com = true;
  bool All() const { return a_lpt && b_lpt && b_com; }
};

// Finds the attached simulators and fills FSim; falls back to demo mode; at
// start-up applies the command-line switches or the saved setup.
class Detection {
 public:
  explicit Detection(DetectionContext ctx);

  // --- the parts the program plugs in (all optional)
  void SetShell(DetectionShell* shell) { shell_ = shell ? shell : &no_shell_; }
  void SetPortDialog(ScanPortsRunner* runner) { port_dialog_ = runner; }
  // Without one, start-up groups several units as the one-unit setup does.
  void SetLogicalConfigRunner(LogicalConfigRunner* runner) { logical_ = runner; }
  void SetFileLoader(FileLoader* loader) { files_ = loader; }
  void SetDownloadSequence(DownloadSequence* sequence) { sequence_ = sequence; }
  // The configuration file detection reads and restores from.
  void SetConfigFile(std::string file) { config_file_ = std::move(file); }
  // The maker's name and web address for the missing-driver warning (from
  // the manufacturer information).
  void SetMaker(std::string name, std::string site) {
    maker_ = std::move(name);
    maker_site_ = std::move(site);
  }
  void SetRecentFiles(const std::vector<RecentFile>* recent) { recent_ = recent; }
  // The start-up switches; `with_parameters` tells whether any were given.
  void SetStartupSwitches(const StartupSwitches* switches, bool with_parameters);
  void SetExtraLptAddresses(std::vector<std::uint16_t> addresses) { extra_ = std::move(addresses); }
  void SetScanKinds(ScanKinds kinds) { kinds_ = kinds; }
  const ScanKinds& Kinds() const { return kinds_; }

  // --- scan state
  std::set<int> LptScanSet;
  std::vector<std::string> ComScanList;
  bool ScanNothingFound = false;
  bool AskPorts = false;

  // --- operations
  void ScanForSimulators(bool startup);
  bool RunScan(bool startup);
  bool ProbeAll(bool startup);
  bool ScanLptForA(fsimtype& result);
  bool ScanLptForB(fsimtype& result);
  bool ScanCom(fsimtype& result);

  void ApplyStartupSwitches();
  void RestoreSimulatorSetup();
  // Physical simulator 1 alone in logical simulator 1, which becomes active.
  void OneUnitSetup(bool choose_active);
  void ChooseActiveAndRefresh();

  // The port dialog's contents as the last scan set them up.
  const ScanPortsModel& PortDialogModel() const { return model_; }

  // What the start-up switches' file load and download came to.
  struct SwitchOutcome {
    bool load_failed = false;      // "/FILE" was given and its load did not complete (yet)
    bool download_failed = false;  // "/DOWNLOAD" was given and the unit was not loaded (yet)
  };
  const SwitchOutcome& Outcome() const { return outcome_; }

 private:
  struct LptTarget {
    int entry;
    std::uint16_t address;
  };
  void StartupPortSelection();
  void PrepareDialog();
  void TakeDialogResult(bool scan);
  void BuildTargets();
  bool ScanLpt(fsimtype& result, bool first_generation);
  // The user broke the scan off (checked before each port).
  bool ScanBroken();
  bool ComAllowed(const std::string& name) const;
  std::string LocationText(const presenttype& unit) const;
  void EnterDemoMode();
  void ApplySwitchesToFirst();
  void Log(const std::string& english);
  void LogText(const std::string& text, bool end_line = true);

  DetectionContext ctx_;
  NullDetectionShell no_shell_;
  DetectionShell* shell_ = &no_shell_;
  ScanPortsRunner* port_dialog_ = nullptr;
  LogicalConfigRunner* logical_ = nullptr;
  FileLoader* files_ = nullptr;
  DownloadSequence* sequence_ = nullptr;
  std::string config_file_;
  std::string maker_ = "Tamrik";
  std::string maker_site_;
  const std::vector<RecentFile>* recent_ = nullptr;
  const StartupSwitches* switches_ = nullptr;
  bool with_parameters_ = false;
  std::vector<std::uint16_t> extra_;
  ScanKinds kinds_;

  ScanPortsModel model_;
  std::optional<std::vector<std::string>> restriction_;  // serial ports allowed, when in force
  std::vector<LptTarget> targets_;
  bool special_known_ = false;
  bool cancelled_ = false;
  bool broken_ = false;
  bool exchanged_ = false;
  SwitchOutcome outcome_;
  bool switches_applied_ = false;
};

// Stands in for the logical configuration dialog: physical simulator 1 alone
// in logical simulator 1, and a log line that says so.
class OneUnitConfigRunner final : public LogicalConfigRunner {
 public:
  OneUnitConfigRunner(Detection& detection, LogSink& log, const TextService& texts)
      : detection_(detection), log_(log), texts_(texts) {}
  void Run() override;

 private:
  Detection& detection_;
  LogSink& log_;
  const TextService& texts_;
};

}  // namespace ks
