#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/sinks.hpp"
#include "ipc/argument_channel.hpp"
#include "ipc/command_channel.hpp"
#include "ipc/companion_role.hpp"
#include "shell/command_line.hpp"
#include "shell/wall_clock.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

namespace ks {

// Whether a load or a download the companion asked for did its work, and
// if not, why (a short English text for the failure reply).
struct HostOutcome {
  bool ok = true;
  std::string error;
};

// What the companion's commands and forwarded switches do to the rest of the
// program. Each acts on the active logical simulator.
class CompanionHost {
 public:
  virtual ~CompanionHost() = default;
  // Reset on or off, panels refreshed.
  virtual void SetReset(bool on) = 0;
  // One download of the active logical simulator; not ok when it was
  // refused, failed or was cancelled.
  virtual HostOutcome Download() = 0;
  // `name` becomes the active simulator's file and is loaded into its
  // buffer; the file information is stored in its slot, panels refreshed.
  // Not ok when the file was not loaded whole.
  virtual HostOutcome LoadFile(const std::string& name) = 0;
  virtual void CloseWithoutSave() = 0;
  virtual void Minimise() = 0;
  // Detection again, restricted to the kinds given, with the start-up
  // switches applied afterwards.
  virtual void Rescan(bool tva_lpt, bool tvb_lpt, bool tvb_com) = 0;
  virtual void RefreshPanels() = 0;
};

// Maps a "SetSize…" command to an EPROM type of the active logical simulator
// and returns the reply: "Size is " and the type's name for its width, or
// "Size - ERROR" (buffer too small, a size not in the list, no simulator)
// with the records unchanged.
std::string ApplySetSize(std::string_view command, SimulatorState& sims);

// The companion's command channel and command lines forwarded by later
// starts: the program's side of both.
class CompanionChannel final : public CompanionRole {
 public:
  // How long a reply waits for the companion to read the one before it.
  static constexpr std::uint32_t kReplyWaitMs = 1000;

  // `diagnostics` (may be null) also gets the line that says a companion
  // switch was given but the channel could not be had. What the channels'
  // shared objects were found to need mending is logged as it happens.
  CompanionChannel(SharedBlockFactory& blocks, Clock& clock, LogSink& log, const TextService& texts,
                   WallClock& wall, SimulatorState& sims, CompanionHost& host,
                   CommandLine& command_line, LogSink* diagnostics = nullptr);
  ~CompanionChannel() override;

  // The argument channel the process entry created (or nullptr).
  void SetArgumentChannel(TSIM_SIM* arguments) { arguments_ = arguments; }

  void OpenCommandChannel() override;
  void CloseChannels() override;
  void PollCommandChannel() override;
  int HandleAppMessage(ForwardReceiver& receiver, std::int32_t token, std::int32_t value) override;
  int TakeForwarded(ForwardReceiver& receiver, std::int32_t token, std::int32_t value,
                    std::vector<std::string>& params) override;
  int RunForwarded(ForwardReceiver& receiver, const std::vector<std::string>& params) override;
  void SendToCompanion(std::string_view text) override;
  // A failure the download reports to the companion itself as it happens
  // ("Download_error:…"): sent at once, and the download's own reply then
  // does not repeat it.
  void ReportDownloadFailure(const std::string& text);

  // One received command (trimmed, logged, executed); what the poll does.
  void Execute(std::string_view received);
  // The forwarded switches over the parameter table; the outcome as the
  // program's exit codes (kExitOk, kExitLoadFailed, kExitDownloadFailed).
  int RunForwardedSwitches();
  bool ChannelOpen() const { return channel_ != nullptr; }

 private:
  bool failure_reported_ = false;  // during the download running now
  // A download; false when it did not do its work. The companion gets the
  // communication error under a restricted scan, and, when it asked for the
  // download, "Download_error:" with the reason for any other failure.
  bool DownloadAndReport(bool asked_by_companion);
  bool ApplyLevels();
  bool CompanionPolls() const { return !command_line_.Switches.CompanionTag.empty(); }
  void LogRepairs();

  SharedBlockFactory& blocks_;
  Clock& clock_;
  LogSink& log_;
  const TextService& texts_;
  WallClock& wall_;
  SimulatorState& sims_;
  CompanionHost& host_;
  CommandLine& command_line_;
  LogSink* diagnostics_;
  std::unique_ptr<TSIM_ZELKOR> channel_;
  TSIM_SIM* arguments_ = nullptr;
};

}  // namespace ks
