#include "hw/download.hpp"

#include <utility>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "hw/lpt_arbiter.hpp"
#include "hw/port_io.hpp"
#include "hw/serial_port.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {
constexpr std::uint32_t kIdentifyRetryMs = 550;
}

DownloadSequence::DownloadSequence(ProtocolContext ctx, DownloadProtocol& protocol,
                                   LptArbiter* arbiter)
    : ctx_(ctx), p_(protocol), arbiter_(arbiter) {}

void DownloadSequence::Show(const char* english) {
  ctx_.dialogs.Inform(ctx_.texts.Translate(english));
}

void DownloadSequence::SetReset(bool on) {
  SimulatorState& s = ctx_.sims;
  if (!s.Active()) return;
  logsimtype& l = s.LSim[s.ActiveLSim];
  if (!s.DemoMode) {
    const int n = UnitsPerWidth(l.Width);
    for (int i = 1; i <= n; ++i) {
      const int f = l.Slots[i];
      if (f < 1 || f > 4) continue;
      const presenttype& unit = s.FSim[f];
      if (unit.Model == kModelSecondGen) {
        ResetCommandB(on, f - 1);
      } else {
        ResetLinesA(on, unit.Channel, unit.Port.LptAddress);
        p_.WaitMs(10);
      }
    }
  }
  l.ResetOn = on;
}

void DownloadSequence::ResetLinesA(bool on, int channel, std::uint16_t lpt) {
  const std::uint16_t control = lpt + 2;
  const std::uint8_t reset_bit = channel == 2 ? 0x40 : 0x80;
  if (on) {
    const std::uint8_t c = ctx_.io.PortIn(control);
    ctx_.io.PortOut(control, channel == 2 ? (c | 0x02) : (c & 0xFB));
    ctx_.io.PortOut(lpt, ctx_.io.PortIn(lpt) & ~reset_bit);
  } else {
    ctx_.io.PortOut(lpt, ctx_.io.PortIn(lpt) | reset_bit);
    const std::uint8_t c = ctx_.io.PortIn(control);
    ctx_.io.PortOut(control, channel == 2 ? (c & 0xFD) : (c | 0x04));
  }
  p_.WaitMs(1);
}

bool DownloadSequence::ResetCommandB(bool on, int index) {
  const int f = index + 1;
  const presenttype& unit = ctx_.sims.FSim[f];
  const bool serial = unit.Port.Kind == kPortCom;
  UnitLink& link = p_.LinkFor(unit);
  bool ok = link.Open(unit);
  if (!serial) {
    link.CheckAttention();
    ok = link.Identify();
    const std::uint32_t start = ctx_.clock.Ticks();
    while (!ok && TicksSince(start, ctx_.clock.Ticks()) < kIdentifyRetryMs) {
      if (link.CheckAttention()) ok = link.Identify();
      ctx_.pump();
    }
    if (ok) p_.WaitMs(1);
  }
  if (ok) p_.UseLink(link);

  if (ok) {
    p_.PacketLength = 4;
    p_.Packet[0] = 0x00;
    p_.Packet[1] = 0x08;
    p_.Packet[2] = on ? 0x00 : 0xFF;
    p_.Packet[3] = p_.Checksum(3);
    bool repeated = false;
    for (;;) {
      const SendOutcome r = p_.SendPacket();
      if (p_.Cancelled()) return true;
      if (r != SendOutcome::Ok) ctx_.log.LogLine(ctx_.texts.Translate("Error in rst02 "));
      if (r == SendOutcome::Ok) break;
      if (r == SendOutcome::NotReady) {
        ok = false;
        const std::uint32_t start = ctx_.clock.Ticks();
        while (TicksSince(start, ctx_.clock.Ticks()) < kIdentifyRetryMs) {
          if (p_.CheckAttention()) {
            if (logsimtype* l = p_.AssignedLsim(index)) {
              l->Complete = true;
              l->ResetOn = false;
            }
            break;
          }
          ctx_.pump();
          ctx_.clock.Idle(1);
        }
        break;
      }
      if (r == SendOutcome::Repeat && !repeated) {
        repeated = true;
        continue;
      }
      ok = false;
      break;
    }
  }

  if (serial)
    p_.WaitMs(1);
  else
    link.Close();
  if (!ok) p_.WaitMs(1);
  return ok;
}

void DownloadSequence::ApplyReset(bool enabled, bool on, std::int32_t delay) {
  if (!enabled) return;
  logsimtype& l = ctx_.sims.LSim[ctx_.sims.ActiveLSim];
  l.ResetOn = on;
  SetReset(on);
  p_.WaitMs(static_cast<std::uint32_t>(delay < 0 ? 0 : delay));
}

bool DownloadSequence::Download() {
  SimulatorState& s = ctx_.sims;
  if (s.DemoMode) {
    Show("Download not allowed in demo mode");
    return false;
  }
  if (!s.Active()) {
    Show("No logical simulator is assigned.");
    return false;
  }
  logsimtype& l = s.LSim[s.ActiveLSim];
  // The last guard before the target goes into reset: a window that does
  // not fit the buffer would stop the program in the middle of the transfer.
  if (FitAddressWindow(l)) ctx_.log.LogLine(ctx_.texts.Translate("Values were adjusted."));
  ctx_.log.LogLine(ctx_.texts.Translate("Starting Download "));
  ProgressPointers& ptr = ctx_.progress.Pointers();
  ptr.cancel = false;
  ptr.file_operation = false;
  ctx_.progress.OpenProgress();
  DownloadOk = false;
  ptr.device_ok = false;
  ctx_.progress.ProgressMessage(ctx_.texts.Translate("Processing download to simulator"));

  // The port must not be driven by another instance or the companion program
  // while we load it.
  if (arbiter_ != nullptr && s.FSim[1].Port.Kind == kPortLpt)
    arbiter_->AcquireLptPort(s.FSim[1].Port.LptAddress);

  ptr.device_start = 0;
  ptr.device_end = l.DevEnd;
  ApplyReset(l.ResetBeforeEnabled, l.ResetBeforeOn, l.ResetDelay);

  bool ok = true;
  const int n = UnitsPerWidth(l.Width);
  for (int i = 1; i <= n && ok; ++i) {
    const int f = l.Slots[n - i + 1];
    if (f < 1 || f > 4) {
      ok = false;
      break;
    }
    if (!p_.OpenUnit(f)) {
      ok = false;
      break;
    }
    if (s.FSim[f].Model == kModelSecondGen)
      ok = p_.TransferUnitB(f, i - 1);
    else
      p_.TransferUnitA(f, i - 1, n);
    p_.CloseUnit(f, l.ResetOn);
    if (ptr.cancel) break;
  }
  if (ctx_.serial.Connected()) ctx_.serial.Close();

  if (ok) {
    // A cancelled download still switches the reset after it; the senders
    // would skip the command while the cancel is pending, leaving the target
    // in a reset state the display no longer shows.
    const bool cancel = std::exchange(ptr.cancel, false);
    ApplyReset(l.ResetAfterEnabled, l.ResetAfterOn, l.ResetDelay);
    ptr.cancel = ptr.cancel || cancel;
    DownloadOk = true;
    ptr.device_ok = true;
    ctx_.progress.ProgressMessage(ctx_.texts.Translate("DOWNLOAD O.K."));
    ptr.device = ptr.device_end;
    ctx_.progress.UpdateProgress();
    p_.WaitMs(800);
  }
  ctx_.progress.CloseProgress();
  // Closing the progress display after a failed unit counts as a stop.
  const bool cancelled = ptr.cancel || !ok;
  ctx_.log.LogLine(
      ctx_.texts.Translate(cancelled ? "Download canceled by user " : "Download complete "));
  return ok;
}

}  // namespace ks
