/*
 * Registers the download and reset commands. Each download runs through the sequence and is then
 * followed by the virtual units' dumps and a display refresh, whatever the outcome.
 */
#include "program/download_part.hpp"

#include "common/progress.hpp"
#include "program/sim_display.hpp"
#include "program/virtual_dump.hpp"
#include "shell/command_ids.hpp"

namespace ks {

DownloadPart::DownloadPart(DownloadSequence& sequence, ProgressService& progress,
                           SimDisplay& display, emu::VirtualLptBus* virtual_bus,
                           CommandHandlers& simulator)
    : sequence_(sequence), progress_(progress), display_(display), virtual_bus_(virtual_bus) {
  simulator.On(kCmdDownload, [this] { Run(DownloadKind::Normal); });
  simulator.On(kCmdFullDownload, [this] { Run(DownloadKind::Full); });
  simulator.On(kCmdResetOn, [this] { SetReset(true); });
  simulator.On(kCmdResetOff, [this] { SetReset(false); });
}

bool DownloadPart::Run(DownloadKind kind) {
  // A cancel recorded in the progress pointers counts as failure even when the sequence returns
  // true; the final result also needs DownloadOk.
  const bool ok = sequence_.Download(kind) && !progress_.Pointers().cancel;
  DumpVirtualUnits(virtual_bus_);
  display_.Refresh();
  display_.UpdateLogSimItems();
  return ok && sequence_.DownloadOk;
}

void DownloadPart::SetReset(bool on) {
  sequence_.SetReset(on);
  // The refresh shows the new reset state.
  display_.Refresh();
}

}  // namespace ks
