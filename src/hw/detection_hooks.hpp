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
class DetectionShell {
 public:
  virtual ~DetectionShell() = default;
  // The small "Scanning ports for simulators..." window.
  virtual void ShowScanningWindow(bool visible) = 0;
  virtual void ShowMainWindow() = 0;
  // Text to the companion program ("SIM_Found", "SIM_No_Found").
  virtual void SendToCompanion(std::string_view text) = 0;
  // Executes a command id (16000 + n reloads recent file n).
  virtual void ExecuteCommand(int id) = 0;
  // Stores the current file information as logical simulator n's.
  virtual void StoreFileInfo(int lsim) = 0;
  // Logical simulator n's file information becomes the current one (the
  // window shows it, a reload reads it) when n became the active one.
  virtual void UseFileInfo(int lsim) = 0;
  virtual void RefreshMainDisplay() = 0;
  virtual void CloseWithoutSave() = 0;
  virtual void Minimise() = 0;
  // The system is of the NT family and the port driver is not active.
  virtual bool PortDriverMissing() = 0;
  // A message box with a warning icon and an OK button.
  virtual void WarningBox(std::string_view caption, std::string_view text) = 0;
};

// Detection on its own, without a window or the rest of the program around
// it (tools and tests that only scan): nothing is shown, sent or executed.
class NullDetectionShell final : public DetectionShell {
 public:
  void ShowScanningWindow(bool) override {}
  void ShowMainWindow() override {}
  void SendToCompanion(std::string_view) override {}
  void ExecuteCommand(int) override {}
  void StoreFileInfo(int) override {}
  void UseFileInfo(int) override {}
  void RefreshMainDisplay() override {}
  void CloseWithoutSave() override {}
  void Minimise() override {}
  bool PortDriverMissing() override { return false; }
  void WarningBox(std::string_view, std::string_view) override {}
};

}  // namespace ks
