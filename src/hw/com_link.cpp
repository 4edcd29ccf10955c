#include "hw/com_link.hpp"

#include <algorithm>

#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "common/wait.hpp"
#include "hw/serial_port.hpp"
#include "hw/tick_deadline.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kComAnswerMs = 2420;

// The first error flag in the order the senders report them.
ComSend ErrorResult(const SerialErrors& e) {
  if (e.framing) return ComSend::Framing;
  if (e.parity) return ComSend::Parity;
  if (e.overrun) return ComSend::Overrun;
  if (e.brk) return ComSend::Break;
  if (e.io) return ComSend::IoError;
  if (e.mode) return ComSend::ModeError;
  if (e.rx_overflow) return ComSend::RxOverflow;
  if (e.tx_full) return ComSend::TxFull;
  return ComSend::Ok;
}

SendOutcome Outcome(ComSend r) {
  switch (r) {
    case ComSend::Ok: return SendOutcome::Ok;
    case ComSend::QueueBusy: return SendOutcome::NotReady;
    // A missing answer and a parity error may be noise on the line.
    case ComSend::NoAnswer:
    case ComSend::Parity: return SendOutcome::Repeat;
    default: return SendOutcome::Failed;
  }
}

void Drain(SerialPort& s) {
  std::uint8_t junk[256];
  while (s.InputCount() > 0) s.Read(junk, sizeof junk);
}

}  // namespace

ComLink::ComLink(LinkContext ctx) : ctx_(ctx) {
  // The serial line's break event is how a unit asks for attention.
  ctx_.serial.OnBreak([this] { break_seen_ = true; });
}

void ComLink::WaitMs(std::uint32_t ms) {
  ks::WaitMs(ctx_.clock, ctx_.pump, ms);
}
void ComLink::Show(const char* english) {
  ctx_.dialogs.Inform(ctx_.texts.Translate(english));
}

void ComLink::ApplySettings() {
  SerialPort& s = ctx_.serial;
  s.BeginUpdate();
  if (settings_.baud == 57600) {
    s.SetBaudRate(57600);
    s.SetDataBits(8);
    s.SetStopBits(1);
    s.SetParity(SerialParity::None);
  } else if (settings_.baud == 115200) {
    s.SetBaudRate(115200);
    s.SetDataBits(8);
    s.SetStopBits(1);
    s.SetParity(SerialParity::Even);
  }
  s.SetRtsHandshake(true);
  s.EndUpdate();
  WaitMs(200);
}

bool ComLink::Open(const presenttype& unit) {
  SerialPort& s = ctx_.serial;
  if (s.Connected()) s.Close();
  s.SetPortName(unit.Port.Name);
  settings_ = {unit.Port.BaudRate, unit.Port.Parity};
  if (!s.Open()) {
    ctx_.log.LogLine(ctx_.texts.Translate("Serial port cannot be opened: ") + s.DisplayName() +
                     " " + s.LastError());
    return false;
  }
  ApplySettings();
  if (!s.LastError().empty()) {  // the unit's rate or parity was refused
    ctx_.log.LogLine(ctx_.texts.Translate("Serial port cannot be opened: ") + s.DisplayName() +
                     " " + s.LastError());
    s.Close();
    return false;
  }
  if (const std::string notice = s.TakeNotice(); !notice.empty()) ctx_.log.LogLine(notice);
  return true;
}

void ComLink::Close() {
  if (ctx_.serial.Connected()) ctx_.serial.Close();
}

SendOutcome ComLink::SendPacket(const std::uint8_t* bytes, int length) {
  return Outcome(Send(bytes, length));
}

ComSend ComLink::Send(const std::uint8_t* bytes, int length) {
  if (ctx_.progress.Pointers().cancel) return ComSend::Ok;
  SerialPort& s = ctx_.serial;
  if (s.OutputCount() > 0) {
    Show("Port is not ready for send data.");
    return ComSend::QueueBusy;
  }
  Drain(s);
  // The packet goes to the output queue in one piece; the line sends it byte
  // by byte as it would byte-wise writes, without a system call per byte.
  s.Write(bytes, length);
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
  const SerialErrors errors = s.TakeErrors();
  // A line that failed says why (a network line: the connection and its
  // fate); the download ends as failed after it.
  if (errors.io && !s.LastError().empty())
    ctx_.log.LogLine(ctx_.texts.Translate("Serial line failed: ") + s.DisplayName() + " " +
                     s.LastError());
  if (const ComSend e = ErrorResult(errors); e != ComSend::Ok) return e;
  std::uint8_t answer = 0;
  if (s.Read(&answer, 1) != 1 || answer != bytes[length - 1]) return ComSend::NoAnswer;
  return ComSend::Ok;
}

bool ComLink::CheckAttention(bool identify) {
  SerialPort& s = ctx_.serial;
  break_seen_ = false;
  WaitMs(1);
  if (s.InputCount() == 0) return false;
  s.SetFlowControl(SerialFlow::Hardware);
  WaitMs(1);
  s.SetFlowControl(SerialFlow::None);
  WaitMs(10);
  if (!break_seen_) return false;
  s.SetBreak(true);
  WaitMs(60);
  s.SetBreak(false);
  WaitMs(50);
  if (!identify) return false;
  if (Identify()) return true;
  ApplySettings();
  return false;
}

bool ComLink::Identify() {
  SerialPort& s = ctx_.serial;
  const std::array<std::uint8_t, 4> request = IdentifyPacket();
  ApplySettings();
  // A line that will not take the unit's settings reaches no unit, whatever
  // answers on it.
  if (!s.LastError().empty()) {
    identify_error_ = 1;
    return false;
  }
  Drain(s);
  s.Write(request.data(), 4);
  WaitMs(20);
  // The unit needs a few byte times for its four answer bytes.
  const std::uint32_t start = ctx_.clock.Ticks();
  while (s.InputCount() < 4 && TicksSince(start, ctx_.clock.Ticks()) < 100)
    if (!s.WaitForInput(10)) ctx_.clock.Idle(10);
  if (s.InputCount() == 0) {
    identify_error_ = 1;
    return false;
  }
  std::array<std::uint8_t, 4> answer{};
  s.Read(answer.data(), 4);
  reply_ = answer;
  switch (CheckIdentifyReply(reply_, request[3])) {
    case ReplyFault::Echo: identify_error_ = 2; return false;
    case ReplyFault::Marker: identify_error_ = 3; return false;
    case ReplyFault::Checksum: identify_error_ = 4; return false;
    case ReplyFault::MemoryCode: identify_error_ = 5; return false;
    case ReplyFault::None: break;
  }
  reported_size_ = ReplyMemorySize(reply_);
  return true;
}

bool ComLink::ProbeRate() {
  static constexpr std::uint8_t kProbe[4] = {0, 0, 0, 0};
  settings_ = {57600, 'N'};
  ApplySettings();
  const ComSend r = Send(kProbe, 4);
  if (r == ComSend::NoAnswer) settings_ = {115200, 'E'};
  return r != ComSend::QueueBusy;
}

}  // namespace ks
