#pragma once

// The subsystems of the program plugged into the main controller: the
// configuration file, parallel ports and the shared registry, the serial
// line, data files and the download.

#include <memory>
#include <string>

#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "files/data_files.hpp"
#include "files/load_save_commands.hpp"
#include "hw/detection.hpp"
#include "hw/detection_hooks.hpp"
#include "hw/download.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_names.hpp"
#include "platform/port_system.hpp"
#include "platform/posix_config_file_io.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/termios_serial_port.hpp"
#include "settings/config_store.hpp"
#include "shell/command_line.hpp"
#include "shell/main_controller.hpp"
#include "shell/progress_state.hpp"
#include "shell/shell_services.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {
class MainWindow;
class QtFileDialogRunner;
class ScanPortsDialog;
}  // namespace ks::ui

namespace ks {

// Objects the services reach that the program's main builds.
struct ProgramParts {
  const TextService& texts;
  Clock& clock;
  const Pump& pump;
  LogSink& log;
  MessageSink& messages;
  DialogService& dialogs;
  ProgressCore& progress;
  ui::MainWindow& window;
  std::string program_dir;
  std::vector<std::string> args;  // the command line, without the program
  bool unattended = false;        // nobody answers dialogs: detection scans without asking
};

class ProgramServices : public ShellServices, public FileHost, public FileLoader, public DetectionShell {
 public:
  explicit ProgramServices(ProgramParts parts);
  ~ProgramServices() override;

  // The controller owns the buffers; the subsystems that work on them are
  // built once it exists.
  void Attach(MainController& controller);

  SimulatorState& Simulators() { return sims_; }
  const StartupSwitches& Switches() const { return command_line_.Switches; }
  PortSystem& Ports() { return *ports_; }
  DataFiles& Files() { return *files_; }
  DownloadSequence& Sequence() { return *sequence_; }

  // --- ShellServices
  bool RegisterApplication() override;
  void UnregisterApplication() override;
  void UseInertPortRoutines() override;
  void InitPortRoutines() override;
  bool IsNtFamily() override { return true; }
  bool LoadOptions(const std::string& file, ProgramOptions& options) override;
  int ReadCommonBlock(const std::string& file) override;
  bool SaveOptions(const std::string& file, const ProgramOptions& options) override;
  bool SaveSimulatorConfig(const std::string& file) override;
  void DispatchCommand(int id) override;
  void RefreshCurrentFileInfo() override;
  bool DescribeCurrentFile(CurrentFileSummary& file) override;
  void StoreActiveFileInfo() override;
  void ScanForSimulators() override;
  void RefreshSimPanels() override;
  bool DescribeActiveSimulator(ActiveSimulatorInfo& info) override;
  std::string ProcessorText() override;
  std::string SystemText() override;
  void ParseCommandLine(bool refill) override;
  void ReadAutoSwitches() override;
  bool CompanionSwitchGiven() override;
  void HoldCancel(bool on) override;

  // The exit code the start-up switches' load and download call for
  // (kExitOk when they did their job or were not given).
  int SwitchExitCode() const;

  // --- FileLoader (the start-up switch "/FILE")
  int LoadNamedFile(const std::string& path) override;

  // --- DetectionShell
  void ShowMainWindow() override;
  void ExecuteCommand(int id) override;
  void StoreFileInfo(int lsim) override;
  void RefreshMainDisplay() override;
  void CloseWithoutSave() override;
  void Minimise() override;
  bool PortDriverMissing() override;
  void WarningBox(std::string_view caption, std::string_view text) override;

  // --- FileHost
  DeviceWindow ActiveDevice() override;
  std::string ProgramName() override;

 private:
  // Switches that restrict the scan also send failures to the companion.
  void ApplyScanKinds();
  void DumpVirtualUnits();

  ProgramParts p_;
  MainController* controller_ = nullptr;
  ProgramOptions* options_ = nullptr;

  PosixConfigFileIo config_io_;
  ConfigStore store_{config_io_};
  SimulatorState sims_;
  std::unique_ptr<PortSystem> ports_;
  std::vector<std::string> system_serial_;  // the system's serial devices, listed once
  SerialPortNames serial_names_;
  TermiosSerialPort serial_;
  PosixFileSystem fs_;
  std::unique_ptr<ui::QtFileDialogRunner> dialog_runner_;
  std::unique_ptr<FileServices> file_services_;
  std::unique_ptr<DataFiles> files_;
  std::unique_ptr<DownloadProtocol> protocol_;
  std::unique_ptr<DownloadSequence> sequence_;
  CommandLine command_line_;
  std::unique_ptr<ui::ScanPortsDialog> scan_dialog_;
  std::unique_ptr<Detection> detection_;
  // The file each logical simulator last loaded.
  std::array<CurrentFileInfo, 4> lsim_files_{};
};

}  // namespace ks
