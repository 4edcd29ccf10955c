/*
 * Answers the companion's host callbacks by forwarding them to the download, file, detection and
 * view parts, and turns their results into HostOutcome values that pair a success flag with a
 * reason. The channel is constructed with this part as its host.
 */
#include "program/companion_part.hpp"

#include "files/data_files.hpp"
#include "hw/detection.hpp"
#include "program/download_part.hpp"
#include "program/files_part.hpp"
#include "program/sim_display.hpp"
#include "program/simulators_part.hpp"
#include "shell/command_line.hpp"

namespace ks {

CompanionPart::CompanionPart(const ProgramServices& services, ProgramState& state, Links links)
    : state_(state),
      l_(links),
      channel_(links.blocks, services.clock, services.log, services.texts, links.wall, state.sims,
               *this, links.command_line, services.diagnostics) {}

void CompanionPart::SetReset(bool on) {
  l_.download.SetReset(on);
}

HostOutcome CompanionPart::Download() {
  l_.download.Run(DownloadKind::Normal);
  const std::string& why = l_.download.Failure();
  // An empty failure reason counts as success.
  return {why.empty(), why};
}

HostOutcome CompanionPart::LoadFile(const std::string& name) {
  SimulatorState& sims = state_.sims;
  if (!sims.Active()) return {false, "No logical simulator is assigned."};
  sims.LSim[sims.ActiveLSim].FileName = name;
  const int result = l_.files_part.LoadNamedFile(name);
  // LSim numbers start at 1, so simulator 1 uses slot 0. The record is stored even when the load
  // fails.
  state_.lsim_files[static_cast<std::size_t>(sims.ActiveLSim - 1)] = l_.files.current;
  RefreshPanels();
  if (result == kTransferDone) return {};
  // The checks run from most to least specific: a file that does not exist, then the load's own
  // reason, then the generic text for the result code.
  if (result != kTransferCancelled && l_.fs.FileSize(name) < 0)
    return {false, "File not found: " + name};
  // What was wrong with the file, where the load could say it.
  if (result == kTransferFailed && !l_.files.state.error_reason.empty())
    return {false, l_.files.state.error_reason};
  return {false, std::string(DataFiles::ResultText(false, static_cast<TransferResult>(result)))};
}

void CompanionPart::CloseWithoutSave() {
  RequestClose(state_, l_.view, CloseMode::WithoutSave);
}

void CompanionPart::Minimise() {
  l_.view.Minimise();
}

void CompanionPart::Rescan(bool tva_lpt, bool tvb_lpt, bool tvb_com) {
  StartupSwitches& sw = l_.command_line.Switches;
  sw.ScanTvaLpt = tva_lpt;
  sw.ScanTvbLpt = tvb_lpt;
  sw.ScanTvbCom = tvb_com;
  // The switches are changed in place in the command line before detection reads them again.
  l_.detection.SetStartupSwitches(&sw, l_.command_line.HasSetupSwitches());
  ScanWithSwitches(l_.detection, l_.protocol, sw, state_.identity);
  RefreshPanels();
}

void CompanionPart::RefreshPanels() {
  l_.display.Refresh();
}

}  // namespace ks
