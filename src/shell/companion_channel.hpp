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

namespace ks {

// What the companion's commands and forwarded switches do to the rest of the
// program. Each acts on the active logical simulator.
class CompanionHost {
 public:
  virtual ~CompanionHost() = default;
  // Reset on or off, panels refreshed.
  virtual void SetReset(bool on) = 0;
  // One download of the active logical simulator.
  virtual void Download() = 0;
  // `name` becomes the active simulator's file and is loaded into its
  // buffer; the file information is stored in its slot, panels refreshed.
  virtual void LoadFile(const std::string& name) = 0;
  virtual void CloseWithoutSave() = 0;
  virtual void Minimise() = 0;
  // Detection again, restricted to the kinds given, with the start-up
  // switches applied afterwards.
  virtual void Rescan(bool tva_lpt, bool tvb_lpt, bool tvb_com) = 0;
  virtual void RefreshPanels() = 0;
  // A line the last download left for the companion ("Download_error:…"),
  // taken once; empty when there is none.
  virtual std::string TakeDownloadMessage() = 0;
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
  CompanionChannel(SharedBlockFactory& blocks, Clock& clock, LogSink& log, WallClock& wall,
                   SimulatorState& sims, CompanionHost& host, CommandLine& command_line);
  ~CompanionChannel() override;

  // The argument channel the process entry created (or nullptr).
  void SetArgumentChannel(TSIM_SIM* arguments) { arguments_ = arguments; }

  void OpenCommandChannel() override;
  void CloseChannels() override;
  void PollCommandChannel() override;
  void HandleAppMessage(ForwardReceiver& receiver, std::int32_t token, std::int32_t value) override;
  void SendToCompanion(std::string_view text) override;

  // One received command (trimmed, logged, executed); what the poll does.
  void Execute(std::string_view received);
  // The forwarded switches over the parameter table.
  void RunForwardedSwitches();
  bool ChannelOpen() const { return channel_ != nullptr; }

 private:
  void ApplyLevels();

  SharedBlockFactory& blocks_;
  Clock& clock_;
  LogSink& log_;
  WallClock& wall_;
  SimulatorState& sims_;
  CompanionHost& host_;
  CommandLine& command_line_;
  std::unique_ptr<TSIM_ZELKOR> channel_;
  TSIM_SIM* arguments_ = nullptr;
};

}  // namespace ks
