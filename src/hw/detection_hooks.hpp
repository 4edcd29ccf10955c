#pragma once

#include <string>
#include <string_view>

namespace ks {

class ScanPortsModel;

// Loads a data file into the active logical simulator's buffer (the file
// framework's named load). Returns the transfer result: 0 done, 1 failed,
// 2 cancelled.
class FileLoader {
 public:
  virtual ~FileLoader() = default;
  virtual int LoadNamedFile(const std::string& path) = 0;
};

// The "Scan on port(s)" dialog. Returns true for "&Scan" (the model then
// holds the user's choice) and false for Cancel.
class ScanPortsRunner {
 public:
  virtual ~ScanPortsRunner() = default;
  virtual bool Run(ScanPortsModel& model) = 0;
};

// The logical configuration dialog that start-up opens when several units
// were found without a saved grouping.
class LogicalConfigRunner {
 public:
  virtual ~LogicalConfigRunner() = default;
  virtual void Run() = 0;
};

// The rest of the program as detection and the start-up switches need it.
// Every body is what happens while that part is not plugged in.
class DetectionShell {
 public:
  virtual ~DetectionShell() = default;
  // The small "Scanning ports for simulators..." window.
  virtual void ShowScanningWindow(bool visible) { (void)visible; }
  virtual void ShowMainWindow() {}
  // Text to the companion program ("SIM_Found", "SIM_No_Found").
  virtual void SendToCompanion(std::string_view text) { (void)text; }
  // Executes a command id (16000 + n reloads recent file n).
  virtual void ExecuteCommand(int id) { (void)id; }
  // Stores the current file information as logical simulator n's.
  virtual void StoreFileInfo(int lsim) { (void)lsim; }
  virtual void RefreshMainDisplay() {}
  virtual void CloseWithoutSave() {}
  virtual void Minimise() {}
  // The system is of the NT family and the port driver is not active.
  virtual bool PortDriverMissing() { return false; }
  // A message box with a warning icon and an OK button.
  virtual void WarningBox(std::string_view caption, std::string_view text) {
    (void)caption, (void)text;
  }
};

}  // namespace ks
