// Start-up after detection: the command-line switches, or the saved setup,
// and the grouping of the units found.
#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "common/startup_switches.hpp"
#include "hw/detection.hpp"
#include "hw/download.hpp"
#include "settings/program_options.hpp"
#include "settings/sim_config_file.hpp"
#include "sim/choose_active.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/slot_assignment.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

// 1 on, 2 off, 3 don't care; -1 (not given) changes nothing.
void ApplyResetChoice(std::int32_t choice, bool& enabled, bool& on) {
  switch (choice) {
    case 1: enabled = true, on = true; break;
    case 2: enabled = true, on = false; break;
    case 3: enabled = false, on = false; break;
    default: break;
  }
}

void SetDeviceRange(ProgressService& progress, const logsimtype& l) {
  ProgressPointers& p = progress.Pointers();
  p.device_start = l.BufStart;
  p.device_end = l.BufStart + EpromSize(l.EpromType) - 1;
}

}  // namespace

void Detection::ApplyStartupSwitches() {
  SimulatorState& sims = ctx_.sims;
  sims.ResetRecords();
  switches_applied_ = true;
  ScanForSimulators(true);
  if (!with_parameters_) {
    RestoreSimulatorSetup();
  } else if (sims.FSim[1].Present) {
    OneUnitSetup(false);
    ApplySwitchesToFirst();
  }
  const int present = CountPresent(sims.FSim);
  if (present > 1 && sims.FSim[1].ConfigIndex == 0) {
    if (logical_ != nullptr) {
      logical_->Run();
    } else {
      OneUnitConfigRunner fallback(*this, ctx_.log, ctx_.texts);
      fallback.Run();
    }
    return;
  }
  if (present > 1) {
    // A grouping restored from the configuration stays as it was saved.
    ChooseActiveAndRefresh();
    return;
  }
  OneUnitSetup(true);
}

void Detection::OneUnitSetup(bool choose_active) {
  SimulatorState& sims = ctx_.sims;
  sims.FSim[1].LogicalSim = 1;
  logsimtype& l = sims.LSim[1];
  l.Slots[1] = 1;
  l.Complete = true;
  l.BufSize = sims.FSim[1].MemorySize;
  sims.ActiveLSim = 1;
  if (choose_active) ChooseActiveAndRefresh();
}

void Detection::ChooseActiveAndRefresh() {
  ChooseActive(ctx_.sims, ctx_.buffer);
  if (ctx_.sims.Active()) shell_->UseFileInfo(ctx_.sims.ActiveLSim);
  shell_->RefreshMainDisplay();
}

void Detection::ApplySwitchesToFirst() {
  if (switches_ == nullptr) return;
  const StartupSwitches& sw = *switches_;
  SimulatorState& sims = ctx_.sims;
  logsimtype& l = sims.LSim[1];
  if (sims.FSim[1].Model == kModelFirstGen) SetEpromType(l, kEprom27512);
  if (sw.SizeIndex >= 0) SetEpromType(l, static_cast<std::uint8_t>(PositionToType(sw.SizeIndex)));
  // Fit the window to the type now, so that fitting it again when the
  // simulator becomes active does not throw away the window switches below.
  FitEprom(l, sims.FSim[1].Model == kModelFirstGen);
  ApplyResetChoice(sw.ResetBefore, l.ResetBeforeEnabled, l.ResetBeforeOn);
  ApplyResetChoice(sw.ResetAfter, l.ResetAfterEnabled, l.ResetAfterOn);
  if (sw.DevStart > 0) l.DevStart = sw.DevStart;
  if (sw.DevEnd > 0) l.DevEnd = sw.DevEnd;
  if (sw.BufStart > 0) l.BufStart = sw.BufStart;
  // A window beyond the EPROM or the buffer is fitted before anything uses
  // it; the download would otherwise read past the buffer's end.
  if (FitAddressWindow(l)) Log("Values were adjusted.");
  if (!sw.FileName.empty()) {
    l.FileName = sw.FileName;
    ctx_.buffer.ACTIVATEBUFFER(1, l.BufSize, l.Width);
    SetDeviceRange(ctx_.progress, l);
    outcome_.load_failed = files_ == nullptr || files_->LoadNamedFile(sw.FileName) != 0;
    shell_->StoreFileInfo(1);
  }
  ChooseActiveAndRefresh();
  if (sw.ResetState >= 0 && sequence_ != nullptr) sequence_->SetReset(sw.ResetState == 1);
  if (sw.Download) {
    // After a failed load the buffer does not hold the file the command
    // line named: the target keeps what it had. A cancelled download did
    // not load the unit either.
    outcome_.download_failed = outcome_.load_failed || sequence_ == nullptr ||
                               !sequence_->Download() || ctx_.progress.Pointers().cancel;
    if (!sw.NoClose) shell_->CloseWithoutSave();
  }
  if (sw.Minimize) shell_->Minimise();
}

void Detection::RestoreSimulatorSetup() {
  SimulatorState& sims = ctx_.sims;
  bool adjusted = false;
  bool restored = LoadSimulatorConfig(ctx_.config, config_file_, sims, &adjusted);
  if (!restored && ReadSavedScanSetup(ctx_.config).saved)
    Log("The saved logical simulators are for other simulators than those found: default setup "
        "used.");
  if (restored && !AdoptSlotAssignment(sims)) {
    // Slots naming a unit twice, a unit that is absent or a unit beyond a
    // simulator's width would download into the wrong lanes.
    Log("The saved logical simulators do not fit the simulators found: default setup used.");
    for (logsimtype& l : sims.LSim) l = logsimtype{};
    for (presenttype& p : sims.FSim) p.LogicalSim = 0;
    sims.FSim[1].ConfigIndex = 0;
    restored = false;
  }
  if (restored) {
    if (adjusted) Log("Values were adjusted.");
    // Each simulator's file goes into its own buffer and its own file
    // information: while it loads, it is the active one.
    const int active = sims.ActiveLSim;
    for (int i = 1; i <= 4; ++i) {
      const logsimtype& l = sims.LSim[i];
      if (l.FileName.empty()) continue;
      ctx_.buffer.ACTIVATEBUFFER(i, l.BufSize, l.Width);
      if (recent_ == nullptr) continue;
      for (std::size_t j = 0; j < recent_->size(); ++j) {
        // File names are compared as written: they are case-sensitive here.
        if ((*recent_)[j].Name != l.FileName) continue;
        SetDeviceRange(ctx_.progress, l);
        sims.ActiveLSim = i;
        shell_->ExecuteCommand(16000 + static_cast<int>(j) + 1);
        shell_->StoreFileInfo(i);
        sims.ActiveLSim = active;
      }
    }
    return;
  }
  if (CountPresent(sims.FSim) != 1 || !sims.FSim[1].Present) return;
  for (logsimtype& l : sims.LSim) l = logsimtype{};
  sims.FSim[1].LogicalSim = 1;
  logsimtype& l = sims.LSim[1];
  l.Slots[1] = 1;
  l.Complete = true;
  if (sims.FSim[1].Model == kModelFirstGen) SetEpromType(l, kEprom27512);
  sims.ActiveLSim = 1;
}

void OneUnitConfigRunner::Run() {
  detection_.OneUnitSetup(true);
  log_.LogLine(texts_.Translate(
      "Several simulators found: logical simulator 1 was set up with physical simulator 1 alone."));
}

}  // namespace ks
