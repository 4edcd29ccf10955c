#include "shell/companion_channel.hpp"

#include <algorithm>
#include <array>

#include "common/strings.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kPollTimeoutMs = 2;

struct SizeCommand {
  const char* command;
  std::uint8_t code;
};
constexpr std::array<SizeCommand, 10> kSizes{{{"SetSize16", 0},
                                              {"SetSize32", 1},
                                              {"SetSize64", 2},
                                              {"SetSize128", 3},
                                              {"SetSize256", 4},
                                              {"SetSize512", 5},
                                              {"SetSize010", 6},
                                              {"SetSize020", 7},
                                              {"SetSize040", 8},
                                              {"SetSize100", 9}}};

}  // namespace

std::string ApplySetSize(std::string_view command, SimulatorState& sims) {
  const auto* size = std::find_if(kSizes.begin(), kSizes.end(),
                                  [&](const SizeCommand& s) { return command == s.command; });
  if (size == kSizes.end() || !sims.Active()) return "Size - ERROR";
  logsimtype& l = sims.LSim[sims.ActiveLSim];
  if (l.BufSize < EpromSize(size->code)) return "Size - ERROR";
  l.EpromType = size->code;
  l.DevEnd = EpromSize(size->code) - 1;
  l.Is27100 = EpromIs27100(size->code);
  l.PinCount = EpromPins(size->code);
  return "Size is " + std::string(EpromShortName(l.Width, size->code));
}

CompanionChannel::CompanionChannel(SharedBlockFactory& blocks, Clock& clock, LogSink& log,
                                   WallClock& wall, SimulatorState& sims, CompanionHost& host,
                                   CommandLine& command_line)
    : blocks_(blocks),
      clock_(clock),
      log_(log),
      wall_(wall),
      sims_(sims),
      host_(host),
      command_line_(command_line) {}

CompanionChannel::~CompanionChannel() = default;

void CompanionChannel::OpenCommandChannel() {
  try {
    channel_ = std::make_unique<TSIM_ZELKOR>(blocks_, command_channel::kProgramSide, clock_);
  } catch (const SharedMemError& e) {
    log_.LogLine(e.what());
  }
  if (const std::string note = blocks_.TakeNote(); !note.empty()) log_.LogLine(note);
}

void CompanionChannel::CloseChannels() {
  channel_.reset();
  arguments_ = nullptr;
}

void CompanionChannel::PollCommandChannel() {
  if (!channel_) return;
  std::string text;
  if (channel_->Receive(kPollTimeoutMs, text)) Execute(text);
}

void CompanionChannel::SendToCompanion(std::string_view text) {
  if (channel_) channel_->Send(text);
  log_.LogLine("   cmd to   ZELKOR: " + std::string(text), true);
}

void CompanionChannel::ApplyLevels() {
  if (!sims_.Active()) return;
  // The levels reach the unit with a download of the first 64 words.
  const std::int32_t dev_end = sims_.LSim[sims_.ActiveLSim].DevEnd;
  sims_.LSim[sims_.ActiveLSim].DevEnd = 63;
  host_.Download();
  if (sims_.Active()) sims_.LSim[sims_.ActiveLSim].DevEnd = dev_end;
}

void CompanionChannel::Execute(std::string_view received) {
  const std::string text(TrimBlanks(received));
  log_.LogLine("   cmd from ZELKOR: " + text, true);
  auto download = [&] {
    host_.Download();
    if (const std::string m = host_.TakeDownloadMessage(); !m.empty()) SendToCompanion(m);
  };
  if (text == "ResetOn" || text == "ResetOff") {
    const bool on = text == "ResetOn";
    host_.SetReset(on);
    host_.RefreshPanels();
    SendToCompanion(on ? "ResetOn_Ok" : "ResetOff_Ok");
  } else if (text == "Download") {
    SendToCompanion("Download_start");
    download();
    SendToCompanion("Download_end");
  } else if (text.starts_with("SetSize")) {
    const std::string reply = ApplySetSize(text, sims_);
    host_.RefreshPanels();
    SendToCompanion(reply);
  } else if (text == "CloseProgram") {
    SendToCompanion("Closing SIM programm ...");
    host_.CloseWithoutSave();
  } else if (text.starts_with("LoadFile")) {
    SendToCompanion("LF_start");
    // Without an active simulator there is no buffer to load into.
    if (sims_.Active()) host_.LoadFile(text.substr(8));
    SendToCompanion("LF_end");
  } else if (text == "Verify communication") {
    SendToCompanion("KESTRO present");
  } else if (text == "Verify serial or paralel") {
    const std::uint8_t kind = sims_.FSim[1].Port.Kind;
    if (kind == 0) SendToCompanion("SIM is paralel");
    if (kind == 1) SendToCompanion("SIM is serial");
  } else if (text == "ReScanTVALPT" || text == "ReScanTVBLPT" || text == "ReScanTVBCOM") {
    host_.Rescan(text == "ReScanTVALPT", text == "ReScanTVBLPT", text == "ReScanTVBCOM");
  } else if (text == "SET_CE_L" || text == "SET_CE_H" || text == "SET_OE_L" || text == "SET_OE_H") {
    if (sims_.Active()) {
      const lhtype level = text.back() == 'H' ? highl : lowl;
      logsimtype& l = sims_.LSim[sims_.ActiveLSim];
      (text[4] == 'C' ? l.CELevel : l.OELevel) = level;
      ApplyLevels();
      host_.RefreshPanels();
    }
    SendToCompanion(text + "_Ok");
  }
  // Anything else was logged above and is otherwise ignored.
}

void CompanionChannel::HandleAppMessage(ForwardReceiver& receiver, std::int32_t token,
                                        std::int32_t value) {
  if (token == -1 || token == receiver.last_token) return;
  receiver.last_token = token;
  if (receiver.busy) {
    receiver.pending = true;
    return;
  }
  receiver.busy = true;
  std::vector<std::string> params;
  if (value == 0 || arguments_ == nullptr || !arguments_->Take(params)) {
    receiver.busy = false;
    return;
  }
  // The parameter table holds 20; a longer forwarded line is cut there.
  const std::size_t count = std::min<std::size_t>(params.size(), CommandLine::kMaxParams);
  for (std::size_t i = 0; i < command_line_.ParamTable.size(); ++i)
    command_line_.ParamTable[i] = i < count ? params[i] : std::string();
  command_line_.SavedParamCount = static_cast<int>(count);

  RunForwardedSwitches();

  if (receiver.pending) {
    receiver.pending = false;
    const std::tm now = wall_.Now();
    log_.LogLine("\r\n>> " + DateText(now) + ", " + TimeText(now));
  }
  receiver.busy = false;
}

void CompanionChannel::RunForwardedSwitches() {
  const int count = std::clamp(command_line_.SavedParamCount, 0, CommandLine::kMaxParams);
  for (int i = 0; i < count; ++i) {
    const std::string entry = command_line_.ParamTable[static_cast<std::size_t>(i)];
    if (entry == "/RESETON" || entry == "/RESETOFF") {
      host_.SetReset(entry == "/RESETON");
    } else if (entry == "/DOWNLOAD") {
      host_.Download();
      if (const std::string m = host_.TakeDownloadMessage(); !m.empty()) SendToCompanion(m);
    } else if (entry.starts_with("/SIZE27")) {
      SendToCompanion(ApplySetSize("SetSize" + entry.substr(7), sims_));
    } else if (entry == "/CLOSE") {
      host_.CloseWithoutSave();
    } else if (entry == "/MINIMIZE") {
      host_.Minimise();
    } else if (entry.starts_with("/FILE")) {
      if (sims_.Active()) host_.LoadFile(entry.substr(5));
    }
    host_.RefreshPanels();
  }
}

}  // namespace ks
