// simctl: the companion's side of the command channel and of the argument
// channel, for scripts and tests that drive a running kestrosim.
//
//   simctl send TEXT                      put TEXT into the companion's slot
//                                         and wait until the program took it
//   simctl recv [--timeout MS]            print the next reply
//   simctl call TEXT [--expect R]... [--timeout MS]
//                                         send, then print replies until the
//                                         expected ones came (or one reply)
//   simctl forward ARGS...                hand ARGS to running instances like
//                                         a starting kestrosim
//   simctl watch [--timeout MS]           print the traffic in both directions
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/tool_help.hpp"
#include "ipc/argument_channel.hpp"
#include "ipc/command_channel.hpp"
#include "ipc/companion_client.hpp"
#include "ipc/companion_commands.hpp"
#include "ipc/forwarding.hpp"
#include "platform/posix_app_messages.hpp"
#include "platform/posix_entry_services.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "platform/shared_objects.hpp"
#include "platform/system_clock.hpp"
#include "shell/process_entry.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;    // wrong command line, text too long, bad KESTROSIM_REGISTRY
constexpr int kExitChannel = 2;  // a shared block cannot be opened
constexpr int kExitTimeout = 3;  // the program took the command, the (expected) reply did not come
constexpr int kExitLocked =
    4;  // another client or the channel's mutex kept it for the time allowed
constexpr int kExitNoPeer = 5;  // no running program took the command; forward reached none
constexpr int kExitFailed = 6;  // a reply said the command failed

constexpr const char* kHelp =
    "usage: simctl send TEXT [--timeout MS]\n"
    "       simctl recv [--timeout MS]\n"
    "       simctl call TEXT [--expect REPLY]... [--timeout MS]\n"
    "       simctl forward [--token N] ARGS...\n"
    "       simctl watch [--timeout MS]\n"
    "Drives a running kestrosim as its companion program does: through the command\n"
    "channel SIM_ZELKOR (send, recv, call, watch) and the argument channel SIM_SIM\n"
    "with the message SIM_MESSAGE_ (forward). kestrosim polls the command channel\n"
    "when it was started with a /ZELKOR switch.\n"
    "\n"
    "  send      put TEXT (at most 120 characters) into the companion's slot and\n"
    "            wait until the program took it\n"
    "  recv      print the next reply of kestrosim\n"
    "  call      send TEXT and print the replies, one a line, until every --expect\n"
    "            REPLY arrived in order (without --expect: until the first reply);\n"
    "            replies to earlier commands are dropped\n"
    "  forward   write ARGS into the argument block and tell every running\n"
    "            kestrosim, like a kestrosim started with ARGS (--token N: with\n"
    "            the token N instead of a random one)\n"
    "  watch     print every text in both directions and every forwarding message\n"
    "            until interrupted or until --timeout\n"
    "  --timeout MS  how long the whole command may take (default 5000; watch: for\n"
    "            ever), waiting for another simctl included\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "One simctl at a time talks to the program; others wait for their turn.\n"
    "Replies that say a command failed: LF_error:..., Download_error:...,\n"
    "Size - ERROR.\n"
    "KESTROSIM_REGISTRY selects the same objects as a kestrosim started with it.\n"
    "Exit code: 0 done, 1 wrong command line (or text over 120 characters, or an\n"
    "unusable KESTROSIM_REGISTRY), 2 a shared block cannot be opened, 3 the program\n"
    "took the command but the reply did not come in time, 4 another simctl or the\n"
    "channel's lock kept the channel for the whole time, 5 no running program polls\n"
    "the channel (forward: reached no running kestrosim), 6 a reply said the\n"
    "command failed.\n";

// The usage, and the commands the program understands with their replies.
std::string HelpText() {
  std::string help = kHelp;
  help += "\nCommands of the channel (TEXT), what they do, and the program's replies:\n";
  for (const ks::CompanionCommand& c : ks::CompanionCommands()) {
    help +=
        "  " + std::string(c.text) + (c.prefix ? "..." : "") + "\n      " + std::string(c.meaning);
    if (!c.replies.empty()) help += "; replies " + std::string(c.replies);
    help += "\n";
  }
  return help;
}

int Usage(const std::string& why) {
  std::cerr << "simctl: " << why << "\n(simctl --help shows the usage)\n";
  return kExitUsage;
}

bool ParseMs(const std::string& text, std::uint32_t& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = static_cast<std::uint32_t>(std::stoul(text));
  return true;
}

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

class ToolForwarding final : public ks::ForwardServices {
 public:
  explicit ToolForwarding(ks::PosixAppMessages& messages) : messages_(messages) {}
  void Wait(std::uint32_t ms) override { clock_.Idle(ms); }
  std::uint32_t RandomToken() override { return fixed ? *fixed : random_(); }
  void Broadcast(std::int32_t token, std::int32_t value) override {
    reached =
        messages_.Broadcast(ks::AppMessage{ks::PosixAppMessages::kSimMessageId, token, value});
  }
  int reached = 0;
  std::optional<std::uint32_t> fixed;

 private:
  ks::PosixAppMessages& messages_;
  ks::SystemClock clock_;
  std::mt19937 random_{std::random_device{}()};
};

// Forwarding with a token the caller chose, which may be one a receiver
// ignores (0, -1, or the one it saw last): for testing receivers.
std::int32_t SendFixed(ks::TSIM_SIM* block, const std::vector<std::string>& args,
                       ToolForwarding& forwarding) {
  block->Write(args);
  forwarding.Wait(50);
  const auto token = static_cast<std::int32_t>(*forwarding.fixed);
  forwarding.Broadcast(token, 1);
  return token;
}

// The companion's side of the command channel, or nullptr (with the reason
// on stderr) when it cannot be opened.
std::unique_ptr<ks::TSIM_ZELKOR> OpenChannel(ks::PosixSharedBlocks& blocks, ks::Clock& clock) {
  try {
    return std::make_unique<ks::TSIM_ZELKOR>(blocks, 2, clock, false);
  } catch (const ks::SharedMemError& e) {
    std::cerr << "simctl: " << e.what() << "\n";
    return nullptr;
  }
}

// Prints the texts in both slots as they change, and every message to the
// instances, until a signal or the time-out (0: none).
int Watch(ks::PosixSharedBlocks& blocks, ks::SystemClock& clock, std::uint32_t timeout) {
  const std::unique_ptr<ks::TSIM_ZELKOR> channel = OpenChannel(blocks, clock);
  if (!channel) return kExitChannel;
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  ks::PosixAppMessages messages(ks::SharedObjectTag());
  messages.Listen();
  namespace cc = ks::command_channel;
  std::string seen[2];
  const std::uint32_t start = clock.Ticks();
  while (g_stop == 0 && (timeout == 0 || ks::TicksSince(start, clock.Ticks()) < timeout)) {
    for (int side = 0; side < 2; ++side) {
      std::string text;
      bool full = false;
      if (channel->Lock(cc::kLockTimeoutMs)) {
        full = cc::PeekSlot(channel->Data(), side == 0 ? 0 : cc::kSlotSize, text);
        channel->Unlock();
      }
      const std::string now = full ? text : std::string();
      if (full && now != seen[side])
        std::cout << (side == 0 ? "kestrosim> " : "companion> ") << text << std::endl;
      seen[side] = full ? now : std::string();
    }
    ks::AppMessage m;
    while (messages.Receive(m))
      std::cout << "message " << m.id << " " << m.first << " " << m.second << std::endl;
    clock.Idle(1);
  }
  return kExitOk;
}

// "forward [--token N] ARG...": a command line handed to the running program.
int Forward(ks::PosixSharedBlocks& blocks, std::vector<std::string> args) {
  std::optional<std::uint32_t> token;
  if (args.size() >= 2 && args[0] == "--token") {
    try {
      std::size_t used = 0;
      const long long n = std::stoll(args[1], &used);
      if (used != args[1].size() || n < INT32_MIN || n > INT32_MAX) throw std::out_of_range("");
      token = static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
    } catch (const std::exception&) {
      return Usage("--token takes a 32-bit number");
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage("forward needs at least one argument");
  std::error_code ec;
  args = ks::PrepareForwardedParameters(args, std::filesystem::current_path(ec).string());
  // Refused whole rather than cut, as the program refuses it.
  if (const std::string problem = ks::argument_channel::DoesNotFit(args); !problem.empty())
    return Usage("the line does not fit, nothing was forwarded: " + problem);
  std::unique_ptr<ks::TSIM_SIM> block;
  try {
    block = std::make_unique<ks::TSIM_SIM>(blocks);
  } catch (const ks::SharedMemError& e) {
    std::cerr << "simctl: " << e.what() << "\n";
    return kExitChannel;
  }
  ks::PosixAppMessages messages(ks::SharedObjectTag());
  ToolForwarding forwarding(messages);
  forwarding.fixed = token;
  const std::int32_t sent = token ? SendFixed(block.get(), args, forwarding)
                                  : ks::ForwardCommandLine(block.get(), args, forwarding);
  std::cout << "token " << sent << ", " << forwarding.reached << " instance(s)\n";
  return forwarding.reached > 0 ? kExitOk : kExitNoPeer;
}

// One exchange over the command channel: send, call or recv.
int Exchange(ks::PosixSharedBlocks& blocks, ks::SystemClock& clock, const std::string& command,
             const std::string& text, const std::vector<std::string>& expect,
             std::uint32_t timeout) {
  // One client at a time: the wait for the turn comes out of the time-out.
  const std::uint32_t start = clock.Ticks();
  bool busy = false;
  std::string error;
  const std::string lock_object = blocks.ClientLockObject(ks::command_channel::kName);
  const int turn = ks::HoldObjectLock(lock_object, static_cast<int>(timeout), busy, error);
  if (turn < 0) {
    std::cerr << "simctl: "
              << (busy ? "another simctl kept the channel for " + std::to_string(timeout) + " ms"
                       : error)
              << "\n";
    return busy ? kExitLocked : kExitChannel;
  }
  // The turn ends with the exchange, and its lock object goes with it.
  struct Turn {
    int fd;
    const std::string& object;
    ~Turn() { ks::DropObjectLock(fd, object); }
  } held{turn, lock_object};

  const std::unique_ptr<ks::TSIM_ZELKOR> channel = OpenChannel(blocks, clock);
  if (!channel) return kExitChannel;
  const std::uint32_t spent = ks::TicksSince(start, clock.Ticks());
  const std::string mark =
      ks::PosixEntryServices::MarkObjectName(ks::SharedObjectTag(), ks::kRunningSemaphore);
  ks::CompanionClient client(*channel, clock, spent >= timeout ? 0 : timeout - spent,
                             [&] { return ks::PosixEntryServices::MarkHeld(mark); });
  const auto print = [](const std::string& reply) { std::cout << reply << std::endl; };
  ks::ClientStatus status = ks::ClientStatus::kOk;
  if (command == "send")
    status = client.Send(text);
  else if (command == "call")
    status = client.Call(text, expect, print);
  else
    status = client.Receive(print);

  switch (status) {
    case ks::ClientStatus::kOk: return kExitOk;
    case ks::ClientStatus::kFailed:
      std::cerr << "simctl: the program answered " << client.Detail() << "\n";
      return kExitFailed;
    case ks::ClientStatus::kLocked:
      std::cerr << "simctl: the channel stayed locked\n";
      return kExitLocked;
    case ks::ClientStatus::kNotTaken:
      std::cerr << "simctl: no running program polls the channel (the command was withdrawn)\n";
      return kExitNoPeer;
    case ks::ClientStatus::kTimeout: break;
  }
  std::cerr << "simctl: no "
            << (client.Detail().empty() ? std::string("reply") : "\"" + client.Detail() + "\"")
            << " within " << timeout << " ms\n";
  return kExitTimeout;
}

}  // namespace

int main(int argc, char** argv) {
  if (ks::AnswerHelpOrVersion(argc, argv, "simctl", HelpText().c_str())) return kExitOk;
  if (const std::string problem = ks::SharedObjectTagProblem(); !problem.empty()) {
    std::cerr << "simctl: " << problem << "\n";
    return kExitUsage;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  const std::string command = args[0];
  args.erase(args.begin());

  ks::PosixSharedBlocks blocks(ks::SharedObjectTag());
  ks::SystemClock clock;

  if (command == "forward") return Forward(blocks, args);

  // The options of the channel commands.
  std::uint32_t timeout = command == "watch" ? 0 : 5000;
  std::vector<std::string> expect;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--timeout" || args[i] == "--expect") {
      if (i + 1 >= args.size()) return Usage(args[i] + " needs a value");
      if (args[i] == "--expect") {
        expect.push_back(args[++i]);
      } else if (!ParseMs(args[++i], timeout)) {
        return Usage("--timeout takes milliseconds");
      }
    } else {
      rest.push_back(args[i]);
    }
  }
  const bool takes_text = command == "send" || command == "call";
  if (command != "send" && command != "recv" && command != "call" && command != "watch")
    return Usage("unknown command " + command);
  if (takes_text != (rest.size() == 1)) return Usage(command + ": wrong number of arguments");
  if (!expect.empty() && command != "call") return Usage("--expect belongs to call");
  if (takes_text && rest[0].size() > ks::command_channel::kMaxText)
    return Usage("the text is longer than " + std::to_string(ks::command_channel::kMaxText) +
                 " characters");

  if (command == "watch") return Watch(blocks, clock, timeout);

  return Exchange(blocks, clock, command, rest.empty() ? std::string() : rest[0], expect, timeout);
}
