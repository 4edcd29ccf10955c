#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/clock.hpp"
#include "common/pump.hpp"
#include "common/types.hpp"

namespace ks {

class PortIo;
class SerialPort;
class LogSink;
class DialogService;
class TextService;
class BufferState;
class ProgressService;
struct SimulatorState;
struct logsimtype;
struct presenttype;

// What the protocol needs from the rest of the program.
struct ProtocolContext {
  PortIo& io;
  SerialPort& serial;
  Clock& clock;
  Pump pump;
  LogSink& log;
  DialogService& dialogs;
  const TextService& texts;
  BufferState& buffer;
  ProgressService& progress;
  SimulatorState& sims;
};

// Results of SendPacket.
enum SendResult : int {
  kSendOk = 0,
  kSendNotReady = 1,     // COM: output queue not empty
  kSendNoReady = 2,      // LPT: no ready level in time; COM: answer missing or wrong
  kSendRefused = 3,      // LPT: a byte before the last was refused; COM: parity error
  kSendChecksum = 4,     // LPT: the last byte (checksum) was refused; COM: overrun
  kSendFraming = 5,
  kSendBreak = 6,
  kSendIoError = 7,
  kSendModeError = 8,
  kSendRxOverflow = 9,
  kSendTxFull = 10,
};

// Configuration byte of a logical simulator: pin count, CE and OE levels,
// 27100 flag.
std::uint8_t ConfigurationByte(int pin_count, lhtype ce, lhtype oe, bool is27100);

// The packet protocol of second-generation units over a parallel or serial
// line, and the byte-wise image transfer of first-generation units.
class DownloadProtocol {
 public:
  explicit DownloadProtocol(ProtocolContext ctx);

  // --- protocol state
  std::array<std::uint8_t, 2048> Packet{};
  std::uint16_t PacketLength = 0;
  std::array<std::uint8_t, 4> Reply{};
  std::uint16_t CurrentLpt = 0;
  std::uint8_t CurrentChannel = 1;
  std::uint32_t SerialBaud = 115200;
  char SerialParity = 'E';
  std::uint32_t ReportedSize = 0;
  std::uint8_t IdentifyErrorLpt = 0;
  std::uint8_t IdentifyErrorCom = 0;
  bool TransferBusy = false;
  bool BreakSeen = false;
  // False when a start-up switch restricted the scan: failures then go to
  // the companion program instead of a message box.
  bool AllScanKindsEnabled = true;
  // Text for the companion program (set when a failure is reported to it).
  std::string CompanionMessage;

  // Cancel and Progress live with the progress display.
  bool Cancelled() const;
  void SetProgress(std::int32_t device_address);

  std::uint8_t Checksum(int n) const;

  // Transport slots, rebound before each unit.
  enum class Transport { Lpt, Com };
  void BindLptTransport() { transport_ = Transport::Lpt; }
  void BindComTransport() { transport_ = Transport::Com; }
  Transport BoundTransport() const { return transport_; }
  int SendPacket(int channel) {
    return transport_ == Transport::Lpt ? SendPacketLpt(channel) : SendPacketCom();
  }
  bool CheckAttention(int channel) {
    return transport_ == Transport::Lpt ? CheckAttentionLpt(channel) : CheckAttentionCom(channel);
  }

  int SendPacketLpt(int channel);
  int ReceiveReplyLpt(int channel);
  bool IdentifyLpt(int channel);
  bool CheckAttentionLpt(int channel);
  void ApplySerialSettings();
  int SendPacketCom();
  bool CheckAttentionCom(int mode);
  bool IdentifyCom();
  bool ProbeSerialBaud();
  bool SendCommand(int index);
  bool OpenUnit(int f);
  void CloseUnit(int f, bool reset_on);
  bool TransferUnitB(int f, int lane);
  void TransferUnitA(int f, int lane, int units);
  void WriteByteA(std::uint16_t address, std::uint8_t value);

  // Opens the serial line of unit f with its port settings; false (and a
  // log line) when the device cannot be opened.
  bool OpenSerialFor(const presenttype& unit);
  // The logical simulator a physical unit is assigned to (nullptr if none).
  logsimtype* AssignedLsim(int index);

  void WaitMs(std::uint32_t ms);

 private:
  std::uint8_t In(std::uint16_t a) const;
  void Out(std::uint16_t a, std::uint8_t v) const;
  void Show(const std::string& english);
  void SetIdentifyPacket();  // 0x00, 0x10, 0x00 and its checksum
  void CommunicationFailure();

  ProtocolContext ctx_;
  Transport transport_ = Transport::Lpt;
  std::uint8_t other_line_ = 0;  // first generation: the other channel's remembered line
};

}  // namespace ks
