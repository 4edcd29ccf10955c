/*
 * Carries the program's side of the companion's command channel and of command lines forwarded by
 * later starts, turning each into calls on the CompanionHost and the active logical simulator.
 * PollCommandChannel receives at most one text per call and hands it to Execute, whose replies go
 * through SendToCompanion, which logs them whether or not a channel is open. Forwarded lines pass
 * through TakeForwarded, which filters repeated tokens and takes the parameters, then
 * RunForwarded, which fills the command line's parameter table and runs RunForwardedSwitches.
 * Repairs reported by either shared object are logged after opening, receiving, sending and
 * taking.
 */
#include "shell/companion_channel.hpp"

#include <algorithm>
#include <array>

#include "common/exit_codes.hpp"
#include "common/strings.hpp"
#include "ipc/companion_commands.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// A poll waits at most this long for a command, so a poll tick barely holds up the timer that
// drives it.
constexpr std::uint32_t kPollTimeoutMs = 2;

struct SizeCommand {
  const char* command;
  std::uint8_t code;
};
// A command text must match an entry exactly, case included; the code is what EpromSize,
// EpromIs27100, EpromPins and EpromShortName take.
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

// Example: "SetSize64" matches code 2; given a buffer of at least EpromSize(2) bytes, the type,
// the last device address EpromSize(2) - 1, the 27100 flag and the pin count are all set from that
// code before the reply is built.
std::string ApplySetSize(std::string_view command, SimulatorState& sims) {
  const auto* size = std::find_if(kSizes.begin(), kSizes.end(),
                                  [&](const SizeCommand& s) { return command == s.command; });
  if (size == kSizes.end() || !sims.Active()) return "Size - ERROR";
  logsimtype& l = sims.LSim[sims.ActiveLSim];
  // Checked before any field is written, so a refused size leaves the record as it was.
  if (l.BufSize < EpromSize(size->code)) return "Size - ERROR";
  l.EpromType = size->code;
  l.DevEnd = EpromSize(size->code) - 1;
  l.Is27100 = EpromIs27100(size->code);
  l.PinCount = EpromPins(size->code);
  return "Size is " + std::string(EpromShortName(l.Width, size->code));
}

CompanionChannel::CompanionChannel(SharedBlockFactory& blocks, Clock& clock, LogSink& log,
                                   const TextService& texts, WallClock& wall, SimulatorState& sims,
                                   CompanionHost& host, CommandLine& command_line,
                                   LogSink* diagnostics)
    : blocks_(blocks),
      clock_(clock),
      log_(log),
      texts_(texts),
      wall_(wall),
      sims_(sims),
      host_(host),
      command_line_(command_line),
      diagnostics_(diagnostics) {}

CompanionChannel::~CompanionChannel() = default;

// Command channel repairs come first, then those of the argument channel; either channel may be
// absent.
void CompanionChannel::LogRepairs() {
  SharedObjectRepairs repairs;
  if (channel_) repairs = channel_->TakeRepairs();
  if (arguments_ != nullptr)
    for (SharedObjectRepair& r : arguments_->TakeRepairs()) repairs.push_back(std::move(r));
  for (const SharedObjectRepair& r : repairs) log_.LogLine(RepairText(texts_, r));
}

void CompanionChannel::OpenCommandChannel() {
  try {
    // On failure channel_ stays empty, and every later poll and send then skips the channel.
    channel_ = std::make_unique<TSIM_ZELKOR>(blocks_, command_channel::kProgramSide, clock_);
  } catch (const SharedMemError& e) {
    log_.LogLine(e.what());
    // A companion that started us cannot reach us: say so where its
    // operator looks.
    if (CompanionPolls()) {
      const std::string line =
          "No command channel for the companion program: " + std::string(e.what());
      log_.LogLine(line);
      if (diagnostics_ != nullptr) diagnostics_->LogLine(line);
    }
  }
  // Runs on success and failure alike, so repairs found while opening are logged either way.
  LogRepairs();
  // A command left in the block by a client that is not waiting for it any
  // more (a script that was aborted before this program started) must not
  // run here. One whose client still waits is this program's to take.
  if (std::string ghost;
      channel_ && !blocks_.ClientActive(command_channel::kName) && channel_->DiscardReceived(ghost))
    log_.LogLine("   cmd from ZELKOR left from before the start, not carried out: " + ghost, true);
}

// Created is read before the reset, since the object is gone afterwards; the argument channel is
// only forgotten here, not removed.
void CompanionChannel::CloseChannels() {
  // Objects this program made go with it, so that nothing sent to it
  // outlives it.
  const bool created = channel_ && channel_->Created();
  channel_.reset();
  if (created) blocks_.Remove(command_channel::kName);
  arguments_ = nullptr;
}

void CompanionChannel::PollCommandChannel() {
  if (!channel_) return;
  std::string text;
  std::string stale;  // a reply to an earlier command that nobody read
  const bool got = channel_->Receive(kPollTimeoutMs, text, &stale);
  // Logged before the command runs, so repairs from the receive precede whatever the command
  // writes to the log.
  LogRepairs();
  if (got) Execute(text);
}

// The text is logged even without a channel, so replies still show in the log when the channel
// could not be opened.
void CompanionChannel::SendToCompanion(std::string_view text) {
  if (channel_) {
    // While a companion polls, a reply waits for the one before it to be
    // read instead of overwriting it.
    const std::string before = channel_->LastSent();
    // Without a companion tag nobody polls for replies and the text is written at once; with one,
    // SendWhenTaken waits up to kReplyWaitMs (1000 ms) for the previous reply to be read.
    if (!CompanionPolls())
      channel_->Send(text);
    else if (channel_->SendWhenTaken(text, kReplyWaitMs) == SendResult::kOverwrote)
      log_.LogLine("   ZELKOR did not read within 1 s: " + before, true);
    LogRepairs();
  }
  log_.LogLine("   cmd to   ZELKOR: " + std::string(text), true);
}

void CompanionChannel::ReportDownloadFailure(const std::string& text) {
  failure_reported_ = true;
  SendToCompanion(text);
}

bool CompanionChannel::DownloadAndReport(bool asked_by_companion) {
  // Cleared before the download, so only a ReportDownloadFailure made during this download
  // suppresses the error reply below.
  failure_reported_ = false;
  const HostOutcome r = host_.Download();
  // The download told the companion itself what failed on the line.
  if (failure_reported_) return false;
  // A failed download the companion asked for sends "Download_error:" followed by r.error; one
  // started by a forwarded /DOWNLOAD sends nothing and only returns false.
  if (!r.ok && asked_by_companion) SendToCompanion("Download_error:" + r.error);
  return r.ok;
}

// Sets the active simulator's last address to 63 so the download covers addresses 0 to 63, then
// restores it; with no active simulator it returns true without downloading.
bool CompanionChannel::ApplyLevels() {
  if (!sims_.Active()) return true;
  // The levels reach the unit with a download of the first 64 words.
  const std::int32_t dev_end = sims_.LSim[sims_.ActiveLSim].DevEnd;
  sims_.LSim[sims_.ActiveLSim].DevEnd = 63;
  const bool ok = DownloadAndReport(true);
  // Checked again because the download may leave no simulator active; the saved end is then not
  // written back.
  if (sims_.Active()) sims_.LSim[sims_.ActiveLSim].DevEnd = dev_end;
  return ok;
}

// Unknown commands are only logged; the rescans send no reply, and VerifyLine replies only for a
// port kind of 0 or 1.
void CompanionChannel::Execute(std::string_view received) {
  const std::string text(TrimBlanks(received));
  log_.LogLine("   cmd from ZELKOR: " + text, true);
  const CompanionCommand* command = FindCompanionCommand(text);
  if (command == nullptr) return;  // logged above and otherwise ignored
  switch (command->action) {
    case CompanionAction::ResetOn:
    case CompanionAction::ResetOff:
      host_.SetReset(command->action == CompanionAction::ResetOn);
      host_.RefreshPanels();
      SendToCompanion(text + "_Ok");
      break;
    case CompanionAction::Download:
      // Download_start and Download_end bracket the download whatever its outcome, with any
      // Download_error: reply between them.
      SendToCompanion("Download_start");
      DownloadAndReport(true);
      SendToCompanion("Download_end");
      break;
    case CompanionAction::SetSize: {
      // The whole trimmed text is matched against kSizes, so any extra characters after the size
      // give the error reply.
      const std::string reply = ApplySetSize(text, sims_);
      host_.RefreshPanels();
      SendToCompanion(reply);
      break;
    }
    case CompanionAction::Close:
      SendToCompanion("Closing SIM programm ...");
      host_.CloseWithoutSave();
      break;
    case CompanionAction::LoadFile: {
      SendToCompanion("LF_start");
      // Without an active simulator there is no buffer to load into.
      const HostOutcome r = sims_.Active()
                                ? host_.LoadFile(text.substr(command->text.size()))
                                : HostOutcome{false, "No logical simulator is assigned."};
      // The file name is whatever follows the matched command text in the trimmed line; an
      // LF_error: reply precedes LF_end, so the companion always gets both start and end.
      if (!r.ok) SendToCompanion("LF_error:" + r.error);
      SendToCompanion("LF_end");
      break;
    }
    case CompanionAction::VerifyCommunication: SendToCompanion("KESTRO present"); break;
    case CompanionAction::VerifyLine: {
      // Only the physical simulator at index 1 is looked at, whichever logical simulator is
      // active.
      const std::uint8_t kind = sims_.FSim[1].Port.Kind;
      if (kind == 0) SendToCompanion("SIM is paralel");
      if (kind == 1) SendToCompanion("SIM is serial");
      break;
    }
    case CompanionAction::RescanA: host_.Rescan(true, false, false); break;
    case CompanionAction::RescanBLpt: host_.Rescan(false, true, false); break;
    case CompanionAction::RescanBCom: host_.Rescan(false, false, true); break;
    case CompanionAction::Levels:
      if (sims_.Active()) {
        // The last character picks the level ('H' gives highl, anything else lowl), and the fifth
        // picks the signal ('C' sets CELevel, anything else OELevel).
        const lhtype level = text.back() == 'H' ? highl : lowl;
        logsimtype& l = sims_.LSim[sims_.ActiveLSim];
        (text[4] == 'C' ? l.CELevel : l.OELevel) = level;
        ApplyLevels();
        host_.RefreshPanels();
      }
      // The _Ok reply is sent whether or not a simulator was active.
      SendToCompanion(text + "_Ok");
      break;
  }
}

// A take that returns anything but kExitOk, or a value of 0, ends here without running.
int CompanionChannel::HandleAppMessage(ForwardReceiver& receiver, std::int32_t token,
                                       std::int32_t value) {
  std::vector<std::string> params;
  const int taken = TakeForwarded(receiver, token, value, params);
  if (taken != kExitOk || value == 0) return taken;
  return RunForwarded(receiver, params);
}

int CompanionChannel::TakeForwarded(ForwardReceiver& receiver, std::int32_t token,
                                    std::int32_t value, std::vector<std::string>& params) {
  params.clear();
  // Token -1 and a repeat of the last token are ignored, so a message delivered twice runs once; a
  // new token is recorded even while the receiver is busy.
  if (token == -1 || token == receiver.last_token) return kForwardIgnored;
  receiver.last_token = token;
  if (receiver.busy) {
    receiver.pending = true;
    return kForwardNotRun;
  }
  // A zero value carries no parameters, so nothing is taken from the argument channel.
  if (value == 0) return kExitOk;
  const bool taken = arguments_ != nullptr && arguments_->Take(params);
  LogRepairs();
  // Without an argument channel, or when Take fails, the line is reported as not run.
  return taken ? kExitOk : kForwardNotRun;
}

int CompanionChannel::RunForwarded(ForwardReceiver& receiver,
                                   const std::vector<std::string>& params) {
  // A line that arrives while another runs is only noted; pending then makes the running line log
  // a timestamp once it ends.
  if (receiver.busy) {
    receiver.pending = true;
    return kForwardNotRun;
  }
  receiver.busy = true;
  // The channel carries no more than the table holds.
  const std::size_t count = std::min<std::size_t>(params.size(), CommandLine::kMaxParams);
  // Every slot is written and the unused ones are emptied, so no parameter of an earlier line
  // survives; three parameters fill slots 0 to 2 and clear the rest.
  for (std::size_t i = 0; i < command_line_.ParamTable.size(); ++i)
    command_line_.ParamTable[i] = i < count ? params[i] : std::string();
  command_line_.SavedParamCount = static_cast<int>(count);

  const int outcome = RunForwardedSwitches();

  if (receiver.pending) {
    receiver.pending = false;
    const std::tm now = wall_.Now();
    log_.LogLine("\r\n>> " + DateText(now) + ", " + TimeText(now));
  }
  // Cleared only after the switches have run, so a line arriving during them still finds busy set.
  receiver.busy = false;
  return outcome;
}

// Entries run in table order, and the panels are refreshed after each one, unknown entries
// included; a failed load takes precedence over a failed download in the exit code.
int CompanionChannel::RunForwardedSwitches() {
  // Clamped to 0 through kMaxParams, so the count cannot index outside the table.
  const int count = std::clamp(command_line_.SavedParamCount, 0, CommandLine::kMaxParams);
  bool load_failed = false;
  bool download_failed = false;
  for (int i = 0; i < count; ++i) {
    const std::string entry = command_line_.ParamTable[static_cast<std::size_t>(i)];
    if (entry == "/RESETON" || entry == "/RESETOFF") {
      host_.SetReset(entry == "/RESETON");
    } else if (entry == "/DOWNLOAD") {
      // After a file of the same line failed to load, the buffer does not
      // hold what the sender meant to download.
      if (load_failed || !DownloadAndReport(false)) download_failed = true;
    } else if (entry.starts_with("/SIZE27")) {
      // Example: "/SIZE27512" becomes "SetSize512" and selects code 5; the reply goes to the
      // companion just as for a SetSize command.
      SendToCompanion(ApplySetSize("SetSize" + entry.substr(7), sims_));
    } else if (entry == "/CLOSE") {
      host_.CloseWithoutSave();
    } else if (entry == "/MINIMIZE") {
      host_.Minimise();
    } else if (entry.starts_with("/FILE")) {
      // The name is everything after "/FILE", so "/FILEx.hex" loads "x.hex"; a failure also makes
      // every later /DOWNLOAD of the same line fail.
      if (!sims_.Active() || !host_.LoadFile(entry.substr(5)).ok) load_failed = true;
    }
    host_.RefreshPanels();
  }
  if (load_failed) return kExitLoadFailed;
  return download_failed ? kExitDownloadFailed : kExitOk;
}

}  // namespace ks
