#pragma once

#include <string>
#include <string_view>

#include "hw/detection_hooks.hpp"
#include "hw/detection_windows.hpp"
#include "hw/simulators_role.hpp"
#include "program/program_parts.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"
#include "sim/logical_setup.hpp"
#include "sim/panel_events.hpp"
#include "sim/sim_windows.hpp"

namespace ks {

class CommandLine;
class CommandsRole;
class CompanionRole;
class ConfigStore;
class DataFiles;
class Detection;
class DownloadSequence;
class DownloadProtocol;
class SimDisplay;
struct StartupSwitches;

// Detection with the start-up switches (or the companion's rescan) applied:
// switches that restrict the scan also send failures to the companion.
void ScanWithSwitches(Detection& detection, DownloadProtocol& protocol,
                      const StartupSwitches& switches, const ProgramIdentity& identity);

// The simulators: their dialogs and panels, making one active, and the rest
// of the program as detection and the start-up switches reach it.
class SimulatorsPart final : public SimulatorsRole,
                             public DetectionShell,
                             public SimPanelEvents,
                             public LogicalSetupHost,
                             public LogicalConfigRunner {
 public:
  struct Links {
    Detection& detection;
    DownloadProtocol& protocol;
    DownloadSequence& sequence;
    DataFiles& files;
    ConfigStore& store;
    CommandLine& command_line;
    SimDisplay& display;
    CompanionRole& companion;
    CommandsRole& commands;  // what the start-up switches execute
    SimWindows& windows;
    DetectionWindows& detection_windows;
    View& view;
  };
  SimulatorsPart(const ProgramServices& services, ProgramState& state, Links links,
                 CommandHandlers& simulator);

  // The logical configuration dialog ("ShowLogicalDialog"), then the
  // active simulator chosen again. Nobody answers it in an unattended run:
  // it is confirmed as it opened, which saves only a complete setup.
  void ShowLogicalDialog();
  void ShowPhysicalDialog();
  // Logical simulator n becomes the active one ("ActivateLogical"); its
  // file information comes back with it.
  void ActivateLogical(int n);

  // --- LogicalConfigRunner (start-up)
  void Run() override { ShowLogicalDialog(); }

  // --- SimPanelEvents
  void ActivateLogicalClicked(int lsim) override { ActivateLogical(lsim); }
  void SelectEpromClicked(int lsim) override;
  void AdvancedOptionsClicked(int lsim) override;

  // --- LogicalSetupHost
  void RescanHardware() override;
  void LogLine(const std::string& english) override;
  void EraseBuffer(int n) override;
  void BuffersErased() override;
  void SwitchResetOff(int lsim) override;

  // --- SimulatorsRole
  void ScanForSimulators() override;
  void RefreshSimPanels() override;
  bool DescribeActiveSimulator(ActiveSimulatorInfo& info) override;

  // --- DetectionShell
  void ShowScanningWindow(bool visible) override;
  void ShowMainWindow() override;
  void SendToCompanion(std::string_view text) override;
  void ExecuteCommand(int id) override;
  void StoreFileInfo(int lsim) override;
  void UseFileInfo(int lsim) override;
  void RefreshMainDisplay() override;
  void CloseWithoutSave() override;
  void Minimise() override;
  bool PortDriverMissing() override { return !state_.driver_active; }
  void WarningBox(std::string_view caption, std::string_view text) override;

 private:
  void Command(int id);
  void ChooseActiveAndShow();

  const ProgramServices& s_;
  ProgramState& state_;
  Links l_;
  bool erasing_ = false;
  std::int32_t buffer_before_ = 1;
};

}  // namespace ks
