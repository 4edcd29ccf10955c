/*
 * Handles the simulator menu commands and the callbacks of the panels, the logical-setup dialog
 * and detection. Each of the four logical simulators keeps its own current-file record in
 * state_.lsim_files. Switching simulators saves the record of the one left and loads the chosen
 * one's into the data files. Most actions end by refreshing the main display, and each menu
 * command ends by updating the "Log. sim#" items.
 */
#include "program/simulators_part.hpp"

#include "buffer/block_ops.hpp"
#include "files/data_files.hpp"
#include "hw/detection.hpp"
#include "hw/download.hpp"
#include "hw/protocol.hpp"
#include "ipc/companion_role.hpp"
#include "program/sim_display.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_line.hpp"
#include "shell/commands_role.hpp"
#include "sim/address_window.hpp"
#include "sim/choose_active.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/slot_assignment.hpp"

namespace ks {

// The switches decide whether every scan kind is allowed. Detection is then told the configuration
// file, and the maker when the identity names one, before the switches are applied.
void ScanWithSwitches(Detection& detection, DownloadProtocol& protocol,
                      const StartupSwitches& switches, const ProgramIdentity& identity) {
  protocol.AllScanKindsEnabled = switches.AllScanKinds();
  detection.SetConfigFile(identity.config_file);
  if (!identity.maker.id.empty()) detection.SetMaker(identity.maker.id, identity.maker.www);
  detection.ApplyStartupSwitches();
}

SimulatorsPart::SimulatorsPart(const ProgramServices& services, ProgramState& state, Links links,
                               CommandHandlers& simulator)
    : s_(services), state_(state), l_(links) {
  for (int id : {kCmdLogSim1, kCmdLogSim2, kCmdLogSim3, kCmdLogSim4, kCmdPhysicalSettings,
                 kCmdLogicalConfig, kCmdLogicalConfigButton})
    simulator.On(id, [this, id] { Command(id); });
}

void SimulatorsPart::Command(int id) {
  switch (id) {
    case kCmdPhysicalSettings: ShowPhysicalDialog(); break;
    case kCmdLogicalConfig:
    case kCmdLogicalConfigButton: ShowLogicalDialog(); break;
    case kCmdLogSim1: ActivateLogical(1); break;
    case kCmdLogSim2: ActivateLogical(2); break;
    case kCmdLogSim3: ActivateLogical(3); break;
    case kCmdLogSim4: ActivateLogical(4); break;
    default: break;
  }
  // This runs after every id, including ones with no case, so the menu items follow whatever the
  // dialogs changed.
  l_.display.UpdateLogSimItems();
}

void SimulatorsPart::ShowLogicalDialog() {
  LogicalSetupModel model;
  model.Open(state_.sims);
  // Unattended, the dialog is not shown and the model is saved as opened; a failed save is logged
  // as an unassigned simulator.
  if (s_.unattended) {
    s_.log.LogLine(s_.texts.Translate(
        "Configuration of logical simulators: confirmed unattended as it opened."));
    if (!model.Save(state_.sims, *this))
      s_.log.LogLine(s_.texts.Translate("Unassigned logic simulator."));
  } else {
    l_.windows.RunLogicalSetup(model, state_.sims, *this);
  }
  // The active simulator is chosen again from the state, whether or not anything was saved.
  ChooseActiveAndShow();
}

void SimulatorsPart::ShowPhysicalDialog() {
  PhysicalSetupModel model;
  model.Open(state_.sims);
  // The dialog's callback rescans the hardware and returns the physical simulators found, so the
  // dialog can show the current units.
  const bool ok = l_.windows.RunPhysicalSetup(model, [this] {
    l_.detection.ScanForSimulators(false);
    return state_.sims.FSim;
  });
  if (ok) model.Save(state_.sims);
  l_.display.Refresh();
}

void SimulatorsPart::ActivateLogical(int n) {
  const int before = state_.sims.ActiveLSim;
  // Nothing changes when n is already active or the activation fails. For example, going from 2 to
  // 3, record 2 takes the current file and record 3 becomes current. That record is then refreshed
  // and stored back.
  if (before != n && ks::ActivateLogical(state_.sims, state_.buffer, n)) {
    // before lies outside 1 to 4 when no simulator was active, and then no record is saved.
    if (before >= 1 && before <= 4) StoreFileInfo(before);
    l_.files.current = state_.lsim_files[static_cast<std::size_t>(n - 1)];
    l_.files.RefreshCurrentFileInfo();
    StoreFileInfo(n);
  }
  l_.display.Refresh();
}

void SimulatorsPart::ChooseActiveAndShow() {
  SimulatorState& sims = state_.sims;
  const int before = sims.ActiveLSim;
  ChooseActive(sims, state_.buffer);
  // The current file is swapped only when the choice moved to an active simulator; when none is
  // active it stays as it was.
  if (sims.ActiveLSim != before && sims.Active())
    l_.files.current = state_.lsim_files[static_cast<std::size_t>(sims.ActiveLSim - 1)];
  l_.display.Refresh();
}

// --- SimPanelEvents

void SimulatorsPart::SelectEpromClicked(int lsim) {
  SimulatorState& sims = state_.sims;
  if (lsim != sims.ActiveLSim) return;
  logsimtype& l = sims.LSim[lsim];
  const int code = l_.windows.RunSelectEprom(lsim, l, MinMemory(l, sims.FSim));
  // Only a code of 0 or more is applied, after which the logical simulator is recomputed.
  if (code >= 0) {
    ApplyEpromChoice(l, code);
    RecomputeLogical(l, sims.FSim);
  }
  l_.display.Refresh();
}

void SimulatorsPart::AdvancedOptionsClicked(int lsim) {
  SimulatorState& sims = state_.sims;
  if (lsim != sims.ActiveLSim) return;
  logsimtype& l = sims.LSim[lsim];
  AdvancedOptionsModel model;
  model.Load(l, AnyFirstGenUnit(l, sims.FSim));
  if (l_.windows.RunAdvancedOptions(model, lsim, l)) model.Apply(l);
  l_.display.Refresh();
}

// --- LogicalSetupHost

void SimulatorsPart::RescanHardware() {
  l_.detection.ScanForSimulators(false);
  // The saved setup of these units, when there is one.
  SimulatorState found = state_.sims;
  if (LoadSimulatorConfig(l_.store, state_.identity.config_file, found) &&
      AdoptSlotAssignment(found))
    state_.sims = found;
}

void SimulatorsPart::LogLine(const std::string& english) {
  s_.log.LogLine(s_.texts.Translate(english));
}

void SimulatorsPart::EraseBuffer(int n) {
  BufferState& b = state_.buffer;
  // The first erase of a run remembers the buffer selected before it. Later erases keep that first
  // value, so BuffersErased can return to it.
  if (!erasing_) {
    erasing_ = true;
    buffer_before_ = b.CURRBUFFER();
  }
  // A buffer that cannot be selected is not filled, but its simulator's file record is cleared all
  // the same.
  if (b.SELECTBUFFER(n)) {
    // The whole-buffer fill of the erase command, with its sound and report.
    BlockOperations ops(b, s_.dialogs, s_.messages, s_.texts);
    ops.WholeBufferFill(BufferState::BLANKCONST);
  }
  state_.lsim_files[static_cast<std::size_t>(n - 1)] = CurrentFileInfo{};
}

void SimulatorsPart::BuffersErased() {
  // The current file becomes simulator 1's record, which is empty if buffer 1 was erased.
  l_.files.current = state_.lsim_files[0];
  // The earlier buffer is selected again only when an erase run started, and erasing_ is cleared
  // for the next run.
  if (erasing_) state_.buffer.SELECTBUFFER(buffer_before_);
  erasing_ = false;
}

void SimulatorsPart::SwitchResetOff(int lsim) {
  (void)lsim;  // ActiveLSim names it meanwhile
  l_.sequence.SetReset(false);
}

// --- SimulatorsRole

void SimulatorsPart::ScanForSimulators() {
  ScanWithSwitches(l_.detection, l_.protocol, l_.command_line.Switches, state_.identity);
}

void SimulatorsPart::RefreshSimPanels() {
  l_.display.RefreshPanels();
}

bool SimulatorsPart::DescribeActiveSimulator(ActiveSimulatorInfo& info) {
  return ks::DescribeActiveSimulator(state_.sims, info);
}

// --- DetectionShell

void SimulatorsPart::ShowScanningWindow(bool visible) {
  l_.detection_windows.ShowScanningWindow(visible);
}

void SimulatorsPart::ShowMainWindow() {
  l_.detection_windows.ShowAndRaise();
}

void SimulatorsPart::SendToCompanion(std::string_view text) {
  l_.companion.SendToCompanion(text);
}

void SimulatorsPart::ExecuteCommand(int id) {
  l_.commands.DispatchCommand(id);
}

void SimulatorsPart::StoreFileInfo(int lsim) {
  if (lsim >= 1 && lsim <= 4)
    state_.lsim_files[static_cast<std::size_t>(lsim - 1)] = l_.files.current;
}

void SimulatorsPart::UseFileInfo(int lsim) {
  if (lsim >= 1 && lsim <= 4)
    l_.files.current = state_.lsim_files[static_cast<std::size_t>(lsim - 1)];
}

void SimulatorsPart::RefreshMainDisplay() {
  l_.display.Refresh();
}

void SimulatorsPart::CloseWithoutSave() {
  RequestClose(state_, l_.view, CloseMode::WithoutSave);
}

void SimulatorsPart::Minimise() {
  l_.view.Minimise();
}

void SimulatorsPart::WarningBox(std::string_view caption, std::string_view text) {
  l_.view.MessageBox(BoxIcon::Warning, caption, text, BoxButtons::Ok);
}

}  // namespace ks
