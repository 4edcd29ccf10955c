// A download over a serial line whose unit answers with the fuzzer's bytes.
//
// Input: one option byte, then one answer per packet the program writes: a
// control byte (low 3 bits: how many reply bytes follow it; bits 3..6: a line
// event delivered with them) and those bytes. When the input runs out, the
// line stays silent. Every download must end with a result (log line and
// closed progress window, in bounded time) and every write must be the
// packet being sent, never bytes beyond it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "buffer/buffer_state.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "file_fuzz_common.hpp"
#include "hw/download.hpp"
#include "hw/port_io.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_port.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/sim_records.hpp"
#include "support/unit_records.hpp"

namespace {

using namespace ks;

class LastLineLog final : public LogSink {
 public:
  std::string last;
  void LogLine(std::string_view text, bool, bool, bool) override { last.assign(text); }
};

class FuzzLine final : public SerialPort {
 public:
  // What the program may write: the packet of this protocol.
  const DownloadProtocol* protocol = nullptr;

  void Reset(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    pos_ = 0;
    pending_ = pending_at_ = 0;
    open_ = false;
    errors_ = {};
    busy_once_ = false;
  }

  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  std::string DisplayName() const override { return name_; }
  bool Open() override {
    open_ = true;
    return true;
  }
  void Close() override {
    open_ = false;
    pending_ = 0;
  }
  bool Connected() const override { return open_; }
  std::string LastError() const override { return {}; }
  std::string DeviceIdentity() const override { return open_ ? name_ : std::string(); }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetBaudRate(std::uint32_t baud) override { baud_ = baud; }
  std::uint32_t BaudRate() const override { return baud_; }
  void SetDataBits(int) override {}
  void SetStopBits(int) override {}
  void SetParity(SerialParity parity) override { parity_ = parity; }
  SerialParity Parity() const override { return parity_; }
  void SetFlowControl(SerialFlow) override {}
  void SetRtsHandshake(bool) override {}

  int InputCount() override { return static_cast<int>(pending_); }
  int OutputCount() override { return std::exchange(busy_once_, false) ? 1 : 0; }
  int Read(std::uint8_t* out, int n) override {
    if (n < 0) __builtin_trap();
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), pending_);
    if (k > 0) std::memcpy(out, data_ + pending_at_, k);
    pending_at_ += k;
    pending_ -= k;
    return static_cast<int>(k);
  }
  int Write(const std::uint8_t* in, int n) override {
    CheckWrite(in, n);
    // Unread bytes of the previous answer are gone with the new packet's.
    pending_ = 0;
    if (pos_ >= size_) return n;
    const std::uint8_t control = data_[pos_++];
    const std::size_t count = std::min<std::size_t>(control & 7u, size_ - pos_);
    pending_at_ = pos_;
    pending_ = count;
    pos_ += count;
    Event((control >> 3) & 0x0F);
    return n;
  }
  bool WaitForInput(std::uint32_t) override { return pending_ > 0; }
  SerialErrors TakeErrors() override { return std::exchange(errors_, SerialErrors{}); }
  void SetBreak(bool) override {}
  void OnBreak(std::function<void()> handler) override { on_break_ = std::move(handler); }

 private:
  void CheckWrite(const std::uint8_t* in, int n) {
    if (n < 1) __builtin_trap();
    const std::uint8_t* packet = protocol->Packet.data();
    const std::uint8_t* packet_end = packet + protocol->Packet.size();
    if (in >= packet && in < packet_end) {
      // The packet being sent, whole and nothing past its length.
      if (in != packet || n != protocol->PacketLength) __builtin_trap();
    } else if (n != 4) {  // the identify command and the line probe are 4 bytes
      __builtin_trap();
    }
  }
  void Event(unsigned kind) {
    switch (kind) {
      case 1: errors_.framing = true; break;
      case 2: errors_.parity = true; break;
      case 3: errors_.overrun = true; break;
      case 4: errors_.brk = true; break;
      case 5: errors_.io = true; break;
      case 6: errors_.mode = true; break;
      case 7: errors_.rx_overflow = true; break;
      case 8: errors_.tx_full = true; break;
      case 9:
        if (on_break_) on_break_();  // the unit asks for attention
        break;
      case 10: busy_once_ = true; break;  // the next send finds the queue busy
      case 11: open_ = false; break;      // the device went away
      default: break;
    }
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, pos_ = 0;
  std::size_t pending_at_ = 0, pending_ = 0;
  bool open_ = false, busy_once_ = false;
  SerialErrors errors_;
  std::uint32_t baud_ = 0;
  SerialParity parity_ = SerialParity::None;
  std::string name_;
  std::function<void()> on_break_;
};

// Everything a download needs, built once per process.
struct Rig {
  FakeClock clock;
  fuzz::TrapHalt halt;
  LastLineLog log;
  NullMessageSink messages;
  TextService texts;
  BufferState buffer{halt, log, messages, texts};
  fuzz::AnsweringDialogs dialogs;
  test::ScriptedProgress progress;
  SimulatorState sims;
  PortIo io;
  FuzzLine line;
  ProtocolContext Context() {
    return ProtocolContext{io, line, clock, Pump{}, log, dialogs, texts, buffer, progress, sims};
  }
  DownloadProtocol protocol{Context()};
  DownloadSequence sequence{Context(), protocol, nullptr};

  Rig() {
    line.protocol = &protocol;
    // The largest buffer any option asks for, with contents that stay fixed
    // (a download only reads it), so an answer's checksum replays alike.
    buffer.ACTIVATEBUFFER(1, 2 * 524288, bajt);
    for (std::int32_t i = 0; i < buffer.CBSIZE; ++i)
      buffer.WBUFFER(i, static_cast<std::uint8_t>(i * 7 + (i >> 8)));
  }

  // Logical simulator 1 over one unit (8 bits) or two (16 bits), a window of
  // a few packets at the start or the end of the device.
  void Setup(std::uint8_t pick) {
    sims.ResetRecords();
    const bool wide = (pick & 0x01) != 0;
    const std::uint32_t baud = (pick & 0x02) ? 57600 : 115200;
    test::PresentUnit(sims, 1).Com("COM1", baud).InLogical(1);
    if (wide) test::PresentUnit(sims, 2).Com("COM1", baud).InLogical(1);
    logsimtype& l = sims.LSim[1];
    l.Width = wide ? slovo : bajt;
    SetEpromType(l, (pick & 0x04) ? 8 : 6);
    l.Slots[1] = 1;
    if (wide) l.Slots[2] = 2;
    UpdateComplete(l);
    l.BufSize = EpromSize(l.EpromType);
    const std::int32_t span = (pick & 0x08) ? 200 : 63;
    l.DevStart = (pick & 0x10) ? l.BufSize - 1 - span : 0;
    l.DevEnd = l.DevStart + span;
    l.ResetBeforeEnabled = (pick & 0x20) != 0;
    l.ResetAfterEnabled = (pick & 0x20) != 0;
    sims.ActiveLSim = 1;
    buffer.CURRVIEW = wide ? kViewX16 : kViewX8;
    buffer.BSIZE = wide ? buffer.CBSIZE / 2 : buffer.CBSIZE;
    buffer.BSTART = 0;
    buffer.BEND = buffer.BSIZE - 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static Rig rig;
  const std::uint8_t pick = data[0];
  rig.Setup(pick);
  rig.line.Reset(data + 1, size - 1);
  fuzz::ResetProgress(rig.progress, (pick & 0x40) ? 5 : 0);
  rig.clock.Set(0);
  rig.clock.SetAutoAdvance(1);  // busy-polling loops see time pass
  rig.log.last.clear();
  rig.protocol.AllScanKindsEnabled = (pick & 0x80) == 0;

  const bool ok = rig.sequence.Download();

  // A result: said in the log, the progress window closed, the flag agreeing.
  if (rig.log.last != "Download complete " && rig.log.last != "Download canceled by user ")
    __builtin_trap();
  if (ok != rig.sequence.DownloadOk || rig.progress.IsOpen()) __builtin_trap();
  if (rig.line.Connected()) __builtin_trap();
  // In bounded time: a few seconds of waits per packet answered, not more.
  if (rig.clock.Ticks() > 3'600'000u) __builtin_trap();
  return 0;
}
