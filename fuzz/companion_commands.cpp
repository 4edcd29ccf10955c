// Command texts as the companion may send them: any bytes, executed by the
// program's side of the command channel against a simulator that accepts
// everything. A first byte below the number of commands picks one of the
// program's commands, which the rest of the input follows (an argument, or
// what makes an exact command something else).
#include "ipc/companion_commands.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/clock.hpp"
#include "common/sinks.hpp"
#include "shell/companion_channel.hpp"
#include "support/memory_shared_blocks.hpp"

namespace {

class InertHost final : public ks::CompanionHost {
 public:
  void SetReset(bool) override {}
  ks::HostOutcome Download() override { return {}; }
  ks::HostOutcome LoadFile(const std::string&) override { return {false, "not here"}; }
  void CloseWithoutSave() override {}
  void Minimise() override {}
  void Rescan(bool, bool, bool) override {}
  void RefreshPanels() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::MemorySharedBlocks blocks;
  ks::FakeClock clock;
  ks::NullLogSink log;
  ks::FixedWallClock wall(std::tm{});
  ks::SimulatorState sims;
  sims.ActiveLSim = 1;
  sims.LSim[1].BufSize = 0x80000;
  InertHost host;
  ks::CommandLine command_line({});
  const ks::TextService texts;
  ks::CompanionChannel channel(blocks, clock, log, texts, wall, sims, host, command_line);
  channel.OpenCommandChannel();
  ks::TSIM_ZELKOR companion(blocks, 2, clock);
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto commands = ks::CompanionCommands();
  if (size > 0 && data[0] < commands.size())
    text = std::string(commands[data[0]].text) + text.substr(1);
  // Straight to the command table, and through the block (cut to 120).
  channel.Execute(text);
  companion.Send(text);
  channel.PollCommandChannel();
  std::string reply;
  companion.Receive(2, reply);
  if (reply.size() > ks::command_channel::kMaxText) __builtin_trap();
  const ks::logsimtype& l = sims.LSim[1];
  if (l.EpromType > 9 || l.DevEnd >= l.BufSize) __builtin_trap();
  return 0;
}
