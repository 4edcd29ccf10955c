#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.hpp"
#include "common/pump.hpp"
#include "common/types.hpp"
#include "hw/com_link.hpp"
#include "hw/incremental_download.hpp"
#include "hw/lpt_link.hpp"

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

// Configuration byte of a logical simulator: pin count, CE and OE levels,
// 27100 flag.
std::uint8_t ConfigurationByte(int pin_count, lhtype ce, lhtype oe, bool is27100);

// One unit's part of a download as the incremental download sees it: set by
// the download sequence before TransferUnitB, completed by it.
struct UnitPass {
  bool incremental = false;        // the setting
  bool full = false;               // every block asked for
  const UnitMemo* memo = nullptr;  // what the unit is known to hold
  int lsim = 0;
  // Filled by the transfer: the decision, what this pass leaves in the unit
  // when it succeeds, and the data packets sent out of all in the window.
  FullReason reason = FullReason::Disabled;
  UnitImageRecord sent;
  std::int64_t blocks_sent = 0;
  std::int64_t blocks = 0;
};

// The packet and command layer for second-generation units, above the line
// to the unit (a parallel channel or a serial device), and the byte-wise
// image transfer of first-generation units.
class DownloadProtocol {
 public:
  explicit DownloadProtocol(ProtocolContext ctx);

  // --- the packet being built and sent
  std::array<std::uint8_t, 2048> Packet{};
  std::uint16_t PacketLength = 0;
  bool TransferBusy = false;
  // False when a start-up switch restricted the scan: failures then go to
  // the companion program instead of a message box.
  bool AllScanKindsEnabled = true;
  // Where a failure goes instead of a message box while a start-up switch
  // restricts the scan: the companion program.
  void ReportToCompanion(std::function<void(const std::string&)> report) {
    to_companion_ = std::move(report);
  }

  // Cancel and Progress live with the progress display.
  bool Cancelled() const;
  void SetProgress(std::int32_t device_address);

  std::uint8_t Checksum(int n) const;

  // The two lines, and the one packets go over now (rebound before each
  // unit; the parallel line until then).
  LptLink& Lpt() { return lpt_; }
  ComLink& Com() { return com_; }
  UnitLink& LinkFor(const presenttype& unit);
  void UseLink(UnitLink& link) { link_ = &link; }
  UnitLink& Link() { return *link_; }
  SendOutcome SendPacket() {
    const SendOutcome r = link_->SendPacket(Packet.data(), PacketLength);
    if (r != SendOutcome::Ok) ++LineTrouble;
    return r;
  }
  // Packets that did not go through at the first try (refused, unanswered,
  // line not ready), counted for as long as the program runs.
  std::uint64_t LineTrouble = 0;
  bool CheckAttention() { return link_->CheckAttention(); }

  bool SendCommand(int index);
  // The line to unit f opens here and closes in CloseUnit, for both kinds of
  // line: a parallel channel is selected (a second-generation unit is
  // identified on it), a serial device is opened with the unit's settings.
  // Closing lets go of the line; a first-generation unit's reset line stays
  // as `reset_on` says.
  bool OpenUnit(int f);
  void CloseUnit(int f, bool reset_on);
  // `pass`: what the download sequence knows of the unit and learns from
  // this transfer; null when nobody keeps track of what the units hold.
  bool TransferUnitB(int f, int lane, UnitPass* pass = nullptr);
  // The EPROM type and the configuration byte (returned in `configuration`)
  // to unit f before its data; false (with the message shown) when either
  // failed.
  bool SendUnitSetup(int f, const logsimtype& l, std::uint8_t& configuration);
  // Starts the record of what `unit` will hold after this transfer; the
  // blocks it holds already when only the changed ones need to go, else
  // null.
  const std::vector<std::uint64_t>* StartPass(UnitPass& pass, const presenttype& unit, int lane,
                                              const logsimtype& l, std::uint8_t configuration);
  void TransferUnitA(int f, int lane, int units);
  void WriteByteA(std::uint16_t address, std::uint8_t value);

  // The logical simulator a physical unit is assigned to (nullptr if none).
  logsimtype* AssignedLsim(int index);

  void WaitMs(std::uint32_t ms);

  // The English text of the last problem the protocol showed the user, taken
  // once ("" when none since the last take).
  std::string TakeProblem() { return std::exchange(problem_, {}); }

 private:
  std::function<void(const std::string&)> to_companion_;
  std::uint8_t In(std::uint16_t a) const;
  void Out(std::uint16_t a, std::uint8_t v) const;
  void Show(const std::string& english);
  std::string problem_;
  void CommunicationFailure();
  UnitIdentity IdentityOf(const presenttype& unit);

  ProtocolContext ctx_;
  LptLink lpt_;
  ComLink com_;
  UnitLink* link_ = &lpt_;
  std::uint16_t first_gen_lpt_ = 0;  // first generation: the port of the unit being loaded
  std::uint8_t other_line_ = 0;      // first generation: the other channel's remembered line
};

}  // namespace ks
