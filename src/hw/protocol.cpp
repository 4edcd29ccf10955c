/*
 * Carries download commands and EPROM images to simulator units over a parallel or serial link.
 * Each command is built in Packet, given a checksum and sent through the link chosen for the unit.
 * After OpenUnit, TransferUnitB sends the EPROM type, the configuration byte and then the image in
 * blocks of up to 64 bytes within each 64K segment. It leaves out blocks that a UnitPass shows the
 * unit already holds. First-generation units get no packets: TransferUnitA shifts each byte and
 * its address out bit by bit on the data lines.
 */
#include "hw/protocol.hpp"

#include <algorithm>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "common/wait.hpp"
#include "hw/port_io.hpp"
#include "hw/serial_port.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

// How long SendCommand waits for attention after a not-ready send before it reports the line as
// wrong.
constexpr std::uint32_t kAttentionRetryMs = 550;

LinkContext LinkContextOf(const ProtocolContext& c) {
  return LinkContext{c.io, c.serial, c.clock, c.pump, c.log, c.dialogs, c.texts, c.progress};
}

}  // namespace

// Worked example: 28 pins gives k = 4 and m = ~0x08 = 0xF7. Then 0xF7 * 8 = 1976, plus 4 for CE 1
// with OE 0 and no 27100, is 1980, and 1980 mod 256 is 188 (0xBC). The bit cleared in m lands
// somewhere in bits 7..3.
std::uint8_t ConfigurationByte(int pin_count, lhtype ce, lhtype oe, bool is27100) {
  const int k = (pin_count - 24) / 4 + 3;
  const auto m = static_cast<std::uint8_t>(~(0x80u >> k));
  return static_cast<std::uint8_t>((m * 8 + ce * 4 + oe * 2 + (is27100 ? 1 : 0)) % 256);
}

DownloadProtocol::DownloadProtocol(ProtocolContext ctx)
    : ctx_(ctx), lpt_(LinkContextOf(ctx)), com_(LinkContextOf(ctx)) {}

// Serial units use the COM link; every other port kind uses the parallel link.
UnitLink& DownloadProtocol::LinkFor(const presenttype& unit) {
  return unit.Port.Kind == kPortCom ? static_cast<UnitLink&>(com_) : lpt_;
}

bool DownloadProtocol::Cancelled() const {
  return ctx_.progress.Pointers().cancel;
}
void DownloadProtocol::SetProgress(std::int32_t device_address) {
  ctx_.progress.Pointers().device = device_address;
}

std::uint8_t DownloadProtocol::In(std::uint16_t a) const {
  return ctx_.io.PortIn(a);
}
void DownloadProtocol::Out(std::uint16_t a, std::uint8_t v) const {
  ctx_.io.PortOut(a, v);
}
void DownloadProtocol::WaitMs(std::uint32_t ms) {
  ks::WaitMs(ctx_.clock, ctx_.pump, ms);
}
void DownloadProtocol::Show(const std::string& english) {
  problem_ = english;
  ctx_.dialogs.Inform(ctx_.texts.Translate(english));
}

std::uint8_t DownloadProtocol::Checksum(int n) const {
  return EndAroundSum(Packet.data(), n);
}

// --- commands and units --------------------------------------------------

logsimtype* DownloadProtocol::AssignedLsim(int index) {
  // index counts from 0. FSim and LSim are used 1..4, and null comes back when either number falls
  // outside that range.
  const int f = index + 1;
  if (f < 1 || f > 4) return nullptr;
  const int l = ctx_.sims.FSim[f].LogicalSim;
  return l >= 1 && l <= 4 ? &ctx_.sims.LSim[l] : nullptr;
}

// Packet[0..2] must hold the command, and byte 3 becomes their checksum. A Repeat result is sent
// once more. NotReady waits for attention: if it comes, the assigned logical simulator is marked
// complete with reset off and false is returned.
bool DownloadProtocol::SendCommand(int index) {
  Packet[3] = Checksum(3);
  bool repeated = false;
  for (;;) {
    const SendOutcome r = SendPacket();
    // Cancellation is tested before the outcome, so a cancelled send returns true and shows no
    // error.
    if (Cancelled()) return true;
    if (r != SendOutcome::Ok) ctx_.log.LogLine(ctx_.texts.Translate("Download failed"));
    if (r == SendOutcome::Ok) return true;
    if (r == SendOutcome::NotReady) {
      const std::uint32_t start = ctx_.clock.Ticks();
      // Pumps events and idles one tick per round while waiting.
      while (TicksSince(start, ctx_.clock.Ticks()) < kAttentionRetryMs) {
        if (CheckAttention()) {
          Show("Error1");
          if (logsimtype* l = AssignedLsim(index)) {
            l->Complete = true;
            l->ResetOn = false;
          }
          return false;
        }
        ctx_.pump();
        ctx_.clock.Idle(1);
      }
      Show("Line is wrong.");
      return false;
    }
    if (r == SendOutcome::Repeat && !repeated) {
      repeated = true;
      continue;
    }
    Show("Line is wrong.");
    return false;
  }
}

// Serial units only open their line. Second-generation units are opened, checked for attention and
// identified. A failed identification gets one more try if attention comes within 10 ticks;
// otherwise the unit is closed with reset on and false is returned.
bool DownloadProtocol::OpenUnit(int f) {
  const presenttype& unit = ctx_.sims.FSim[f];
  // A serial unit was identified when it was found: its line is all it needs.
  if (unit.Port.Kind == kPortCom) return com_.Open(unit);
  const int channel = unit.Channel;
  if (unit.Model == kModelSecondGen) {
    lpt_.Open(unit);
    lpt_.CheckAttention();
    bool ok = lpt_.Identify();
    if (!ok) {
      const std::uint32_t start = ctx_.clock.Ticks();
      while (TicksSince(start, ctx_.clock.Ticks()) < 10) {
        if (lpt_.CheckAttention()) {
          ok = lpt_.Identify();
          break;
        }
      }
    }
    if (!ok) {
      CloseUnit(f, true);
      return false;
    }
    WaitMs(1);
    return true;
  }
  // First generation: keep the other channel's line, drive ours active.
  first_gen_lpt_ = unit.Port.LptAddress;
  const std::uint8_t c = In(first_gen_lpt_ + 2);
  // Channel 2 remembers bit 2 and sets bits 1 and 2; channel 1 remembers bit 1 and clears both.
  if (channel == 2) {
    other_line_ = c & 0x04;
    Out(first_gen_lpt_ + 2, c | 0x02 | 0x04);
  } else {
    other_line_ = c & 0x02;
    Out(first_gen_lpt_ + 2, c & 0xFB & 0xFD);
  }
  WaitMs(1);
  return true;
}

void DownloadProtocol::CloseUnit(int f, bool reset_on) {
  const presenttype& unit = ctx_.sims.FSim[f];
  if (unit.Port.Kind == kPortCom) {
    com_.Close();
    return;
  }
  if (unit.Model == kModelSecondGen) {
    // Rebinding makes the close reach this unit, whatever the link was last bound to.
    lpt_.Bind(unit.Port.LptAddress, unit.Channel);
    lpt_.Close();
    return;
  }
  const std::uint16_t base = unit.Port.LptAddress;
  const int channel = unit.Channel;
  std::uint8_t c = In(base + 2);
  // Without reset_on, channel 2 clears bit 1 and channel 1 sets bit 2. Then the other channel's
  // bit is put back as OpenUnit found it.
  if (!reset_on) c = channel == 2 ? (c & 0xFD) : (c | 0x04);
  const std::uint8_t other = channel == 2 ? 0x04 : 0x02;
  c = other_line_ == 0 ? (c & ~other) : (c | other);
  Out(base + 2, c);
}

// Shows the message when all scan kinds are enabled, otherwise passes it to the companion callback
// if one is set. It is logged in both cases.
void DownloadProtocol::CommunicationFailure() {
  TransferBusy = false;
  problem_ = "Communication line is wrong probably.";
  if (AllScanKindsEnabled)
    Show(problem_);
  else if (to_companion_)
    to_companion_("Download_error:Communication_line_is_wrong_probably.");
  ctx_.log.LogLine(ctx_.texts.Translate("Download error: Communication_line_is_wrong_probably."));
}

UnitIdentity DownloadProtocol::IdentityOf(const presenttype& unit) {
  UnitIdentity who;
  who.model = unit.Model;
  who.port_kind = unit.Port.Kind;
  who.port_name = unit.Port.Name;
  who.lpt_address = unit.Port.LptAddress;
  who.channel = unit.Channel;
  if (unit.Port.Kind == kPortCom) {
    // Identified when it was found; the device behind the name tells a
    // unit that came back on a new line.
    who.memory_size = static_cast<std::uint32_t>(unit.MemorySize);
    who.device = ctx_.serial.DeviceIdentity();
    who.connection = ctx_.serial.ConnectionNumber();
  } else {
    // OpenUnit must have identified this unit, or the size read belongs to another.
    who.memory_size = lpt_.ReportedSize();  // identified when it was opened
  }
  return who;
}

// Sends two 4-byte commands: the EPROM type, then the configuration byte, which goes back through
// `configuration` for StartPass. SendCommand takes an index counted from 0, hence f - 1.
bool DownloadProtocol::SendUnitSetup(int f, const logsimtype& l, std::uint8_t& configuration) {
  PacketLength = 4;
  Packet[0] = 0x00;
  Packet[1] = 0x01;
  Packet[2] = EpromSizeCode(l.EpromType);
  if (!SendCommand(f - 1)) {
    Show("Error was occurred in download of EPROM type.");
    return false;
  }
  Packet[0] = 0x00;
  Packet[1] = 0x04;
  configuration = ConfigurationByte(l.PinCount, l.CELevel, l.OELevel, l.Is27100);
  Packet[2] = configuration;
  if (!SendCommand(f - 1)) {
    Show("Error was occurred in download of configuration.");
    return false;
  }
  return true;
}

// Clears the pass's record for this unit and fills in its identity and setup. Without a memo the
// reason is NothingRecorded. The held block hashes come back only when the reason is None; null
// means every block is sent.
const std::vector<std::uint64_t>* DownloadProtocol::StartPass(UnitPass& pass,
                                                              const presenttype& unit, int lane,
                                                              const logsimtype& l,
                                                              std::uint8_t configuration) {
  UnitImageRecord& sent = pass.sent;
  sent.identity = IdentityOf(unit);
  sent.setup = UnitSetup{pass.lsim, lane, l.EpromType, configuration, l.DevStart, l.DevEnd};
  sent.blocks.clear();
  pass.blocks = pass.blocks_sent = 0;
  pass.reason = pass.memo != nullptr ? DecideDownload(pass.incremental, pass.full, *pass.memo,
                                                      sent.identity, sent.setup)
                                     : FullReason::NothingRecorded;
  return pass.reason == FullReason::None ? &pass.memo->record->blocks : nullptr;
}

// Sends DevStart..DevEnd of the active logical simulator. Each 64K segment begins with a segment
// command, followed by packets of count, low address, high address, data and checksum. Data is
// read every `u` buffer bytes from lane, so a unit gets its byte of each word.
bool DownloadProtocol::TransferUnitB(int f, int lane, UnitPass* pass) {
  const presenttype& unit = ctx_.sims.FSim[f];
  logsimtype& l = ctx_.sims.LSim[ctx_.sims.ActiveLSim];
  const int w = BytesPerWord(l.Width);
  const int u = UnitsPerWidth(l.Width);
  const bool serial = unit.Port.Kind == kPortCom;
  auto end_unit = [&](bool ok) {
    WaitMs(55);
    TransferBusy = false;
    if (serial) WaitMs(1);
    return ok;
  };

  // The unit's line was opened with it (OpenUnit).
  UseLink(LinkFor(unit));

  std::uint8_t configuration = 0;
  if (!SendUnitSetup(f, l, configuration)) return false;
  // The blocks the unit holds from the last download, when only the changed
  // ones need to go.
  const std::vector<std::uint64_t>* held =
      pass != nullptr ? StartPass(*pass, unit, lane, l, configuration) : nullptr;

  std::int64_t a = l.DevStart;
  while (a <= l.DevEnd) {
    // e ends the segment, e.g. a = 0x12345 gives e = 0x1FFFF unless DevEnd is lower.
    const std::int64_t e = std::min<std::int64_t>(a | 0xFFFF, l.DevEnd);
    PacketLength = 4;
    Packet[0] = 0x00;
    Packet[1] = 0x02;
    // Address bits 16..19 go to the high nibble, e.g. a = 0x30000 gives 0x30.
    Packet[2] = static_cast<std::uint8_t>(((a >> 16) & 0x0F) * 16);
    if (!SendCommand(f - 1)) {
      Show("Error was occurred in download of first segment setup.");
      return false;
    }
    for (; a <= e; a += 64) {
      const std::int64_t g = std::min<std::int64_t>(a + 63, e);
      SetProgress(static_cast<std::int32_t>(a));
      // Buffer offset of the word at device address a: w bytes per word times (BufStart + a).
      const std::int64_t s = std::int64_t{w} * (l.BufStart + a);
      ctx_.buffer.BUFFPTR = static_cast<std::int32_t>(s);
      const int n = static_cast<int>(g - a + 1);
      PacketLength = static_cast<std::uint16_t>(n + 4);
      TransferBusy = true;
      if (Cancelled()) return true;
      Packet[0] = static_cast<std::uint8_t>(n);
      Packet[1] = static_cast<std::uint8_t>(a);
      Packet[2] = static_cast<std::uint8_t>(a >> 8);
      // Only the bytes that are sent are read: a short last block at the
      // end of the buffer must not reach past it.
      for (int i = 0; i < n; ++i)
        Packet[static_cast<std::size_t>(3 + i)] =
            ctx_.buffer.RBUFFER(static_cast<std::int32_t>(s + lane + std::int64_t{i} * u));
      Packet[static_cast<std::size_t>(n + 3)] = Checksum(n + 3);
      if (pass != nullptr) {
        const std::size_t index = pass->sent.blocks.size();
        // The hash covers count and address as well as data, so a block that moved or changed
        // length counts as changed.
        const std::uint64_t hash = BlockHash(Packet.data(), n + 3);
        pass->sent.blocks.push_back(hash);
        ++pass->blocks;
        // The unit holds this block already. The display follows the
        // progress pointer; redrawing it for every block left out would cost
        // more than the few blocks that are sent.
        if (held != nullptr && index < held->size() && (*held)[index] == hash) continue;
        ++pass->blocks_sent;
      }
      // A Repeat is retried up to three more times. Cancellation leaves the loop like success, and
      // the next block's check returns.
      int repeats = 0;
      for (;;) {
        const SendOutcome r = SendPacket();
        ctx_.progress.UpdateProgress();
        if (r == SendOutcome::Ok || Cancelled()) break;
        if (r == SendOutcome::Repeat && repeats < 3) {
          ++repeats;
          continue;
        }
        // A serial line that is not ready, or a fourth failure, or anything
        // else: the line is not usable.
        CommunicationFailure();
        return end_unit(false);
      }
    }
    a = e + 1;
  }
  return end_unit(true);
}

// Shifts eight steps out, bit 0 first. In each step, data bit 2 carries the inverted high-address
// bit, bit 1 the inverted low-address bit and bit 0 the value bit. Bits 7..3 are kept as read,
// with bit 5 set. Bit 5 is written low and back after each step, and bit 4 after the eighth. E.g.
// value bit 1 with both address bits 0 gives d | 0x07.
void DownloadProtocol::WriteByteA(std::uint16_t address, std::uint8_t value) {
  const std::uint16_t base = first_gen_lpt_;
  const std::uint8_t d = static_cast<std::uint8_t>((In(base) & 0xF8) | 0x20);
  const std::uint8_t high = static_cast<std::uint8_t>(address >> 8);
  const std::uint8_t low = static_cast<std::uint8_t>(address);
  std::uint8_t v = d;
  for (int k = 0; k < 8; ++k) {
    v = d;
    if (((high >> k) & 1) == 0) v |= 0x04;
    if (((low >> k) & 1) == 0) v |= 0x02;
    if (((value >> k) & 1) != 0) v |= 0x01;
    Out(base, v);
    Out(base, v & 0xDF);
    Out(base, v);
  }
  Out(base, v & 0xEF);
  Out(base, v);
}

// Writes the image once per copy that fits in the unit's memory. E.g. a 65536-byte unit with a
// 16384-byte EPROM gives 4 copies of 8 blocks of 2048 bytes. A size below 2048 still counts as one
// block, and a size of 0 gives no copies.
void DownloadProtocol::TransferUnitA(int f, int lane, int units) {
  const presenttype& unit = ctx_.sims.FSim[f];
  const logsimtype& l = ctx_.sims.LSim[ctx_.sims.ActiveLSim];
  const std::int64_t size = EpromSize(l.EpromType);
  PacketLength = 2048;
  const std::int64_t copies = size > 0 ? unit.MemorySize / size : 0;
  const std::int64_t blocks = size / 2048 > 0 ? size / 2048 : 1;
  for (std::int64_t k = 1; k <= blocks; ++k) {
    const std::int64_t s = (k - 1) * 2048 * units + l.BufStart;
    ctx_.buffer.BUFFPTR = static_cast<std::int32_t>(s);
    for (std::int64_t i = 0; i < 2048; ++i)
      Packet[static_cast<std::size_t>(i)] =
          ctx_.buffer.RBUFFER(static_cast<std::int32_t>(s + lane + i * units));
    for (std::int64_t j = 0; j < copies; ++j) {
      // Device address of this block within copy j.
      const std::int64_t d = size * j + (k - 1) * 2048;
      SetProgress(static_cast<std::int32_t>(d / copies / blocks + (s - l.BufStart)));
      for (std::int64_t i = 0; i < 2048; ++i) {
        // After cancellation each later byte loop breaks at its first byte, so no further bytes
        // are written.
        if (Cancelled()) break;
        WriteByteA(static_cast<std::uint16_t>(d + i), Packet[static_cast<std::size_t>(i)]);
      }
      ctx_.progress.UpdateProgress();
    }
  }
  SetProgress(0xFFFF);
  ctx_.progress.UpdateProgress();
}

}  // namespace ks
