#include "hw/download.hpp"

#include <array>
#include <string>
#include <utility>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "hw/lpt_arbiter.hpp"
#include "hw/port_io.hpp"
#include "hw/serial_port.hpp"
#include "sim/eprom_catalogue.hpp"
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
  failure_ = english;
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
        const std::uint64_t trouble = p_.LineTrouble;
        const bool ok = ResetCommandB(on, f - 1);
        // The unit may have gone away and come back: what it holds is not
        // known any more.
        if (!ok) {
          memos_[f].Forget(FullReason::ResetFailed);
          reset_failed_ = true;
        } else if (p_.LineTrouble != trouble) {
          memos_[f].Forget(FullReason::RefusedPacket);
        }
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

  if (serial) p_.WaitMs(1);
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

bool DownloadSequence::Download(DownloadKind kind) {
  SimulatorState& s = ctx_.sims;
  const bool full = kind == DownloadKind::Full;
  failure_.clear();
  p_.TakeProblem();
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
  const std::uint64_t trouble = p_.LineTrouble;
  reset_failed_ = false;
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

  // What each unit of this download will hold when it ends well.
  UnitPasses passes{};
  const bool ok = TransferUnits(l, full, passes);
  const bool user_cancel = ptr.cancel;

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
    p_.WaitMs(result_pause_ms_);
  }
  if (kind == DownloadKind::Editor)
    ctx_.progress.CloseProgressInPlace();
  else
    ctx_.progress.CloseProgress();

  EndDownload(l, passes, ok, user_cancel, p_.LineTrouble != trouble);
  return ok;
}

bool DownloadSequence::TransferUnits(const logsimtype& l, bool full, UnitPasses& passes) {
  const SimulatorState& s = ctx_.sims;
  const ProgressPointers& ptr = ctx_.progress.Pointers();
  bool ok = true;
  const int n = UnitsPerWidth(l.Width);
  for (int i = 1; i <= n && ok; ++i) {
    const int f = l.Slots[n - i + 1];
    if (f < 1 || f > 4) return false;
    if (!p_.OpenUnit(f)) {
      // A Cancel cuts the identification short, so the unit is not opened;
      // that is a cancelled download, and the reset after it still follows
      // instead of leaving the target held in reset.
      return ptr.cancel;
    }
    UnitPass& pass = passes[static_cast<std::size_t>(f)];
    pass.incremental = Incremental();
    pass.full = full;
    pass.memo = &memos_[f];
    pass.lsim = s.ActiveLSim;
    if (s.FSim[f].Model == kModelSecondGen) {
      ok = p_.TransferUnitB(f, i - 1, &pass);
    } else {
      p_.TransferUnitA(f, i - 1, n);
      pass.reason = FullReason::FirstGeneration;
      pass.blocks = pass.blocks_sent = (EpromSize(l.EpromType) + 63) / 64;
    }
    p_.CloseUnit(f, l.ResetOn);
    if (ptr.cancel) break;
  }
  return ok;
}

void DownloadSequence::EndDownload(const logsimtype& l, UnitPasses& passes, bool ok,
                                   bool user_cancel, bool line_trouble) {
  const SimulatorState& s = ctx_.sims;
  const ProgressPointers& ptr = ctx_.progress.Pointers();
  const int n = UnitsPerWidth(l.Width);
  // What the units of this logical simulator hold now. Only a download that
  // went through without a single packet sent again is trusted block by
  // block: a line that garbled one packet may have garbled another whose
  // 8-bit checksum still matched.
  std::int64_t blocks = 0, blocks_sent = 0;
  FullReason why = FullReason::None;
  for (int i = 1; i <= n; ++i) {
    const int f = l.Slots[i];
    if (f < 1 || f > 4) continue;
    UnitMemo& memo = memos_[f];
    UnitPass& pass = passes[static_cast<std::size_t>(f)];
    blocks += pass.blocks;
    blocks_sent += pass.blocks_sent;
    if (why == FullReason::None && pass.blocks != 0) why = pass.reason;
    if (user_cancel)
      memo.Forget(FullReason::Cancelled);
    else if (!ok)
      memo.Forget(FullReason::LineError);
    else if (reset_failed_)
      memo.Forget(FullReason::ResetFailed);
    else if (line_trouble)
      memo.Forget(FullReason::RefusedPacket);
    else if (s.FSim[f].Model != kModelSecondGen)
      memo.Forget(FullReason::FirstGeneration);
    else
      memo.record = std::move(pass.sent);
  }

  // Closing the progress display after a failed unit counts as a stop.
  const bool cancelled = ptr.cancel || !ok;
  if (user_cancel || ptr.cancel)
    failure_ = "Download canceled by user";
  else if (!ok)
    failure_ = p_.TakeProblem();
  if (!ok && failure_.empty()) failure_ = "Communication line is wrong probably.";
  std::string line =
      ctx_.texts.Translate(cancelled ? "Download canceled by user " : "Download complete ");
  if (Incremental() && !cancelled) {
    line += FormatText(ctx_.texts.Translate("(%s of %s blocks sent)"), std::to_string(blocks_sent),
                       std::to_string(blocks));
    if (why != FullReason::None)
      line +=
          " " + ctx_.texts.Translate("full download: ") + ctx_.texts.Translate(FullReasonText(why));
  }
  ctx_.log.LogLine(line);
}

}  // namespace ks
