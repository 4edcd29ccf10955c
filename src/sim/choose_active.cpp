/*
 * Chooses or sets the active logical simulator, fitting the chosen record's EPROM and activating
 * its buffer before the number is kept.
 */
#include "sim/choose_active.hpp"

#include "buffer/buffer_state.hpp"

namespace ks {

int ChooseActive(SimulatorState& sims, BufferState& buffer) {
  if (!sims.Active() || !sims.LSim[sims.ActiveLSim].Complete) {
    sims.ActiveLSim = 0;
    for (int n = 1; n <= 4; ++n)
      if (sims.LSim[n].Complete) {
        sims.ActiveLSim = static_cast<std::uint8_t>(n);
        break;
      }
  }
  if (sims.ActiveLSim != 0) {
    logsimtype& l = sims.LSim[sims.ActiveLSim];
    FitEprom(l, HasFirstGenUnits(l, sims.FSim));
    // A buffer that fails to activate leaves no active simulator; the next complete one is not
    // tried.
    if (!buffer.ACTIVATEBUFFER(sims.ActiveLSim, l.BufSize, l.Width)) sims.ActiveLSim = 0;
  }
  return sims.ActiveLSim;
}

}  // namespace ks

namespace ks {

bool ActivateLogical(SimulatorState& sims, BufferState& buffer, int n) {
  if (n < 1 || n > 4 || !sims.LSim[n].Complete) return false;
  logsimtype& l = sims.LSim[n];
  FitEprom(l, HasFirstGenUnits(l, sims.FSim));
  // On failure ActiveLSim keeps its old value, though FitEprom has already run on the record.
  if (!buffer.ACTIVATEBUFFER(n, l.BufSize, l.Width)) return false;
  sims.ActiveLSim = static_cast<std::uint8_t>(n);
  return true;
}

}  // namespace ks
