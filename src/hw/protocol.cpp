#include "hw/protocol.hpp"

#include <algorithm>
#include <tuple>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "common/wait.hpp"
#include "hw/port_io.hpp"
#include "hw/serial_port.hpp"
#include "hw/tick_deadline.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

// Second-generation channel lines: select bit in the control register, the
// clock/ready and data/acknowledge bits in the status register.
struct ChannelBits {
  std::uint8_t select, clock, data;
  bool invert;  // the status is complemented before its clock bit is tested
};
constexpr ChannelBits Bits(int channel) {
  return channel == 2 ? ChannelBits{0x01, 0x40, 0x10, true} : ChannelBits{0x08, 0x80, 0x08, false};
}

constexpr std::uint32_t kByteReadyMs = 500;
constexpr std::uint32_t kReplyBitMs = 200;
constexpr std::uint32_t kComAnswerMs = 2420;
constexpr std::uint32_t kAttentionRetryMs = 550;

}  // namespace

std::uint8_t ConfigurationByte(int pin_count, lhtype ce, lhtype oe, bool is27100) {
  const int k = (pin_count - 24) / 4 + 3;
  const auto m = static_cast<std::uint8_t>(~(0x80u >> k));
  return static_cast<std::uint8_t>((m * 8 + ce * 4 + oe * 2 + (is27100 ? 1 : 0)) % 256);
}

DownloadProtocol::DownloadProtocol(ProtocolContext ctx) : ctx_(ctx) {
  // The serial line's break event is how a unit asks for attention.
  ctx_.serial.OnBreak([this] { BreakSeen = true; });
}

bool DownloadProtocol::Cancelled() const { return ctx_.progress.Pointers().cancel; }
void DownloadProtocol::SetProgress(std::int32_t device_address) {
  ctx_.progress.Pointers().device = device_address;
}

std::uint8_t DownloadProtocol::In(std::uint16_t a) const { return ctx_.io.PortIn(a); }
void DownloadProtocol::Out(std::uint16_t a, std::uint8_t v) const { ctx_.io.PortOut(a, v); }
void DownloadProtocol::WaitMs(std::uint32_t ms) { ks::WaitMs(ctx_.clock, ctx_.pump, ms); }
void DownloadProtocol::Show(const std::string& english) {
  ctx_.dialogs.Inform(ctx_.texts.Translate(english));
}

namespace {

// 8-bit sum with end-around carry: a carry out of bit 7 goes back into bit 0.
std::uint8_t EndAroundSum(const std::uint8_t* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += bytes[i];
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
  }
  return static_cast<std::uint8_t>(sum);
}

// The checks of an identification reply, in the order they are made.
enum class ReplyFault { None, Echo, Marker, Checksum, MemoryCode };

ReplyFault CheckIdentifyReply(const std::array<std::uint8_t, 4>& reply, std::uint8_t request_sum) {
  if (reply[0] != request_sum) return ReplyFault::Echo;
  if (reply[1] != 0x10) return ReplyFault::Marker;
  if (EndAroundSum(reply.data(), 3) != reply[3]) return ReplyFault::Checksum;
  if (reply[2] != 2 && reply[2] != 4) return ReplyFault::MemoryCode;
  return ReplyFault::None;
}

}  // namespace

std::uint8_t DownloadProtocol::Checksum(int n) const { return EndAroundSum(Packet.data(), n); }

void DownloadProtocol::SetIdentifyPacket() {
  PacketLength = 4;
  Packet[0] = 0x00;
  Packet[1] = 0x10;
  Packet[2] = 0x00;
  Packet[3] = Checksum(3);
}

// --- parallel transport --------------------------------------------------

int DownloadProtocol::SendPacketLpt(int channel) {
  const ChannelBits ch = Bits(channel);
  const std::uint16_t base = CurrentLpt;
  const std::uint8_t c = In(base + 2);
  auto status = [&] {
    const std::uint8_t raw = In(base + 1);
    return std::pair<std::uint8_t, std::uint8_t>(raw, ch.invert ? static_cast<std::uint8_t>(~raw) : raw);
  };
  for (int i = 0; i < PacketLength; ++i) {
    Out(base, Packet[static_cast<std::size_t>(i)]);
    Out(base + 2, c | 0x02);
    Out(base + 2, c | 0x02);
    Out(base + 2, c & ~0x02);
    const std::uint32_t strobe = ctx_.clock.Ticks();
    auto [raw, tested] = status();
    if ((tested & ch.clock) == 0)
      for (int k = 0; k < 5; ++k) In(base + 2);
    while ((tested & ch.clock) != 0) {
      if (TicksSince(strobe, ctx_.clock.Ticks()) >= kByteReadyMs) return kSendNoReady;
      std::tie(raw, tested) = status();
    }
    if ((raw & ch.data) == 0 && i != PacketLength - 1) {
      Out(base, 0xFF);
      Out(base + 2, c | 0x02);
      Out(base + 2, c & ~0x02);
      return kSendRefused;
    }
    if (Cancelled()) return kSendOk;
  }
  return (In(base + 1) & ch.data) == 0 ? kSendChecksum : kSendOk;
}

int DownloadProtocol::ReceiveReplyLpt(int channel) {
  const ChannelBits ch = Bits(channel);
  const std::uint16_t base = CurrentLpt;
  Reply = {};
  std::uint8_t control = In(base + 2) | 0x02 | ch.select;
  Out(base + 2, control);
  auto clock_bit = [&]() -> int {
    const std::uint8_t s = In(base + 1);
    return channel == 2 ? ((s & 0x40) == 0 ? 1 : 0) : ((s & 0x80) != 0 ? 1 : 0);
  };
  int expected = 1;
  int result = 0;
  for (int bit = 0; bit < 32 && result == 0; ++bit) {
    const std::uint32_t start = ctx_.clock.Ticks();
    while (clock_bit() == expected) {
      if (TicksSince(start, ctx_.clock.Ticks()) >= kReplyBitMs) {
        result = 3;
        break;
      }
    }
    if (result != 0) break;
    expected ^= 1;
    std::uint8_t s = 0;
    for (int k = 0; k < 20; ++k) s = In(base + 1);
    if ((s & ch.data) != 0) Reply[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
    control ^= ch.select;
    Out(base + 2, control);
  }
  Out(base + 2, control & ~0x02);
  return result;
}

bool DownloadProtocol::IdentifyLpt(int channel) {
  SetIdentifyPacket();
  const int r = SendPacketLpt(channel);
  if (r != kSendOk) {
    IdentifyErrorLpt = r == kSendChecksum ? 2 : 1;
    return false;
  }
  if (ReceiveReplyLpt(channel) == 3) {
    IdentifyErrorLpt = 3;
    return false;
  }
  switch (CheckIdentifyReply(Reply, Packet[3])) {
    case ReplyFault::Echo: IdentifyErrorLpt = 4; return false;
    case ReplyFault::Marker: IdentifyErrorLpt = 6; return false;
    case ReplyFault::Checksum: IdentifyErrorLpt = 7; return false;
    case ReplyFault::MemoryCode: IdentifyErrorLpt = 5; return false;
    case ReplyFault::None: break;
  }
  ReportedSize = Reply[2] == 2 ? 262144 : 524288;
  return true;
}

bool DownloadProtocol::CheckAttentionLpt(int channel) {
  const ChannelBits ch = Bits(channel);
  CoarseDeadline deadline;
  deadline.TickDeadline(ctx_.clock, 2);
  std::uint32_t high = 0, low = 0;
  while (!deadline.TickExpired(ctx_.clock)) {
    if ((In(CurrentLpt + 1) & ch.data) != 0) {
      if (high < 65535) ++high;
    } else if (low < 65535) {
      ++low;
    }
    if (high != 0 && low != 0) return false;  // the line is alive
  }
  const std::uint8_t c = In(CurrentLpt + 2);
  Out(CurrentLpt + 2, c | 0x02);
  WaitMs(60);
  Out(CurrentLpt + 2, c & ~0x02);
  WaitMs(50);
  return true;
}

// --- serial transport ----------------------------------------------------

void DownloadProtocol::ApplySerialSettings() {
  SerialPort& s = ctx_.serial;
  s.BeginUpdate();
  if (SerialBaud == 57600) {
    s.SetBaudRate(57600);
    s.SetDataBits(8);
    s.SetStopBits(1);
    s.SetParity(SerialParity::None);
  } else if (SerialBaud == 115200) {
    s.SetBaudRate(115200);
    s.SetDataBits(8);
    s.SetStopBits(1);
    s.SetParity(SerialParity::Even);
  }
  s.SetRtsHandshake(true);
  s.EndUpdate();
  WaitMs(200);
}

namespace {

// The first error flag in the order the senders report them.
int ErrorResult(const SerialErrors& e) {
  if (e.framing) return kSendFraming;
  if (e.parity) return kSendRefused;
  if (e.overrun) return kSendChecksum;
  if (e.brk) return kSendBreak;
  if (e.io) return kSendIoError;
  if (e.mode) return kSendModeError;
  if (e.rx_overflow) return kSendRxOverflow;
  if (e.tx_full) return kSendTxFull;
  return kSendOk;
}

}  // namespace

int DownloadProtocol::SendPacketCom() {
  if (Cancelled()) return kSendOk;
  SerialPort& s = ctx_.serial;
  if (s.OutputCount() > 0) {
    Show("Port is not ready for send data.");
    return kSendNotReady;
  }
  std::uint8_t junk[256];
  while (s.InputCount() > 0) s.Read(junk, sizeof junk);
  // The packet goes to the output queue in one piece; the line sends it byte
  // by byte as it would byte-wise writes, without a system call per byte.
  s.Write(Packet.data(), PacketLength);
  // Wait for the answer on the line itself, in short slices so the window
  // stays alive; a byte ends the wait at once.
  const std::uint32_t start = ctx_.clock.Ticks();
  while (s.InputCount() == 0) {
    const std::uint32_t waited = TicksSince(start, ctx_.clock.Ticks());
    if (waited >= kComAnswerMs) break;
    const std::uint32_t slice = std::min<std::uint32_t>(kComAnswerMs - waited, 20);
    if (!s.WaitForInput(slice)) ctx_.clock.Idle(slice);
    ctx_.pump();
    if (!s.Connected()) break;
  }
  if (const int e = ErrorResult(s.TakeErrors()); e != kSendOk) return e;
  std::uint8_t answer = 0;
  if (s.Read(&answer, 1) != 1 || answer != Packet[static_cast<std::size_t>(PacketLength - 1)])
    return kSendNoReady;
  return kSendOk;
}

bool DownloadProtocol::CheckAttentionCom(int mode) {
  SerialPort& s = ctx_.serial;
  BreakSeen = false;
  WaitMs(1);
  if (s.InputCount() == 0) return false;
  s.SetFlowControl(SerialFlow::Hardware);
  WaitMs(1);
  s.SetFlowControl(SerialFlow::None);
  WaitMs(10);
  if (!BreakSeen) return false;
  s.SetBreak(true);
  WaitMs(60);
  s.SetBreak(false);
  WaitMs(50);
  if (mode == 255) return false;
  if (IdentifyCom()) return true;
  ApplySerialSettings();
  return false;
}

bool DownloadProtocol::IdentifyCom() {
  SerialPort& s = ctx_.serial;
  SetIdentifyPacket();
  std::array<std::uint8_t, 5> answer{};
  ApplySerialSettings();
  std::uint8_t junk[256];
  while (s.InputCount() > 0) s.Read(junk, sizeof junk);
  s.Write(Packet.data(), 4);
  WaitMs(20);
  // The unit needs a few byte times for its four answer bytes.
  const std::uint32_t start = ctx_.clock.Ticks();
  while (s.InputCount() < 4 && TicksSince(start, ctx_.clock.Ticks()) < 100)
    if (!s.WaitForInput(10)) ctx_.clock.Idle(10);
  if (s.InputCount() == 0) {
    IdentifyErrorCom = 1;
    return false;
  }
  s.Read(answer.data(), 4);
  Reply = {answer[0], answer[1], answer[2], answer[3]};
  switch (CheckIdentifyReply(Reply, Packet[3])) {
    case ReplyFault::Echo: IdentifyErrorCom = 2; return false;
    case ReplyFault::Marker: IdentifyErrorCom = 3; return false;
    case ReplyFault::Checksum: IdentifyErrorCom = 4; return false;
    case ReplyFault::MemoryCode: IdentifyErrorCom = 5; return false;
    case ReplyFault::None: break;
  }
  ReportedSize = Reply[2] == 2 ? 262144 : 524288;
  return true;
}

bool DownloadProtocol::ProbeSerialBaud() {
  Packet[0] = Packet[1] = Packet[2] = Packet[3] = 0;
  PacketLength = 4;
  SerialBaud = 57600;
  SerialParity = 'N';
  ApplySerialSettings();
  const int r = SendPacketCom();
  if (r == kSendNoReady) {
    SerialBaud = 115200;
    SerialParity = 'E';
  }
  return r != kSendNotReady;
}

// --- commands and units --------------------------------------------------

logsimtype* DownloadProtocol::AssignedLsim(int index) {
  const int f = index + 1;
  if (f < 1 || f > 4) return nullptr;
  const int l = ctx_.sims.FSim[f].LogicalSim;
  return l >= 1 && l <= 4 ? &ctx_.sims.LSim[l] : nullptr;
}

bool DownloadProtocol::SendCommand(int index) {
  Packet[3] = Checksum(3);
  bool repeated = false;
  for (;;) {
    const int r = SendPacket(CurrentChannel);
    if (Cancelled()) return true;
    if (r > 0) ctx_.log.LogLine(ctx_.texts.Translate("Download failed"));
    if (r == kSendOk) return true;
    if (r == kSendNotReady) {
      const std::uint32_t start = ctx_.clock.Ticks();
      while (TicksSince(start, ctx_.clock.Ticks()) < kAttentionRetryMs) {
        if (CheckAttention(CurrentChannel)) {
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
    if ((r == kSendNoReady || r == kSendRefused) && !repeated) {
      repeated = true;
      continue;
    }
    Show("Line is wrong.");
    return false;
  }
}

bool DownloadProtocol::OpenSerialFor(const presenttype& unit) {
  SerialPort& s = ctx_.serial;
  if (s.Connected()) s.Close();
  s.SetPortName(unit.Port.Name);
  SerialBaud = unit.Port.BaudRate;
  if (!s.Open()) {
    ctx_.log.LogLine(ctx_.texts.Translate("Serial port cannot be opened: ") + s.DisplayName() + " " +
                     s.LastError());
    return false;
  }
  ApplySerialSettings();
  if (!s.LastError().empty()) {  // the unit's rate or parity was refused
    ctx_.log.LogLine(ctx_.texts.Translate("Serial port cannot be opened: ") + s.DisplayName() +
                     " " + s.LastError());
    s.Close();
    return false;
  }
  if (const std::string notice = s.TakeNotice(); !notice.empty()) ctx_.log.LogLine(notice);
  BindComTransport();
  return true;
}

bool DownloadProtocol::OpenUnit(int f) {
  const presenttype& unit = ctx_.sims.FSim[f];
  if (unit.Port.Kind == kPortCom) {
    SerialBaud = unit.Port.BaudRate;
    SerialParity = unit.Port.Parity;
    return true;
  }
  CurrentLpt = unit.Port.LptAddress;
  const int channel = unit.Channel;
  if (unit.Model == kModelSecondGen) {
    const ChannelBits ch = Bits(channel);
    Out(CurrentLpt + 2, In(CurrentLpt + 2) | ch.select);
    CheckAttentionLpt(channel);
    bool ok = IdentifyLpt(channel);
    if (!ok) {
      const std::uint32_t start = ctx_.clock.Ticks();
      while (TicksSince(start, ctx_.clock.Ticks()) < 10) {
        if (CheckAttentionLpt(channel)) {
          ok = IdentifyLpt(channel);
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
  const std::uint8_t c = In(CurrentLpt + 2);
  if (channel == 2) {
    other_line_ = c & 0x04;
    Out(CurrentLpt + 2, c | 0x02 | 0x04);
  } else {
    other_line_ = c & 0x02;
    Out(CurrentLpt + 2, c & 0xFB & 0xFD);
  }
  WaitMs(1);
  return true;
}

void DownloadProtocol::CloseUnit(int f, bool reset_on) {
  const presenttype& unit = ctx_.sims.FSim[f];
  if (unit.Port.Kind == kPortCom) return;
  const std::uint16_t base = unit.Port.LptAddress;
  const int channel = unit.Channel;
  if (unit.Model == kModelSecondGen) {
    Out(base + 2, In(base + 2) & ~Bits(channel).select);
    return;
  }
  std::uint8_t c = In(base + 2);
  if (!reset_on) c = channel == 2 ? (c & 0xFD) : (c | 0x04);
  const std::uint8_t other = channel == 2 ? 0x04 : 0x02;
  c = other_line_ == 0 ? (c & ~other) : (c | other);
  Out(base + 2, c);
}

void DownloadProtocol::CommunicationFailure() {
  TransferBusy = false;
  if (AllScanKindsEnabled)
    Show("Communication line is wrong probably.");
  else
    CompanionMessage = "Download_error:Communication_line_is_wrong_probably.";
  ctx_.log.LogLine(ctx_.texts.Translate("Download error: Communication_line_is_wrong_probably."));
}

bool DownloadProtocol::TransferUnitB(int f, int lane) {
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

  if (serial) {
    if (!OpenSerialFor(unit)) return false;
  } else {
    BindLptTransport();
  }
  CurrentChannel = unit.Channel;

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
  Packet[2] = ConfigurationByte(l.PinCount, l.CELevel, l.OELevel, l.Is27100);
  if (!SendCommand(f - 1)) {
    Show("Error was occurred in download of configuration.");
    return false;
  }

  std::int64_t a = l.DevStart;
  while (a <= l.DevEnd) {
    const std::int64_t e = std::min<std::int64_t>(a | 0xFFFF, l.DevEnd);
    PacketLength = 4;
    Packet[0] = 0x00;
    Packet[1] = 0x02;
    Packet[2] = static_cast<std::uint8_t>(((a >> 16) & 0x0F) * 16);
    if (!SendCommand(f - 1)) {
      Show("Error was occurred in download of first segment setup.");
      return false;
    }
    for (; a <= e; a += 64) {
      const std::int64_t g = std::min<std::int64_t>(a + 63, e);
      SetProgress(static_cast<std::int32_t>(a));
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
      int repeats = 0;
      for (;;) {
        const int r = SendPacket(CurrentChannel);
        ctx_.progress.UpdateProgress();
        if (r == kSendOk || Cancelled()) break;
        if ((r == kSendNoReady || r == kSendRefused) && repeats < 3) {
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

void DownloadProtocol::WriteByteA(std::uint16_t address, std::uint8_t value) {
  const std::uint16_t base = CurrentLpt;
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
      Packet[static_cast<std::size_t>(i)] = ctx_.buffer.RBUFFER(static_cast<std::int32_t>(s + lane + i * units));
    for (std::int64_t j = 0; j < copies; ++j) {
      const std::int64_t d = size * j + (k - 1) * 2048;
      SetProgress(static_cast<std::int32_t>(d / copies / blocks + (s - l.BufStart)));
      for (std::int64_t i = 0; i < 2048; ++i) {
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
