// The shared blocks as another process may leave them: command channel slots
// and the argument block with any contents, read and then written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/argument_channel.hpp"
#include "ipc/command_channel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cc = ks::command_channel;
  namespace ac = ks::argument_channel;
  // Zero-filled to the full block size, so short input leaves the tail zero and longer input is
  // cut at kBlockSize.
  std::vector<std::uint8_t> channel(cc::kBlockSize, 0);
  std::copy_n(data, std::min(size, channel.size()), channel.begin());
  std::string text;
  // Both slots, at offset 0 and at kSlotSize, are read and then written back with text as TakeSlot
  // left it, even when the take fails.
  for (std::size_t slot : {std::size_t{0}, cc::kSlotSize}) {
    if (cc::TakeSlot(channel, slot, text) && text.size() > cc::kMaxText) __builtin_trap();
    cc::WriteSlot(channel, slot, text);
  }

  std::vector<std::uint8_t> args(ac::kBlockSize, 0);
  std::copy_n(data, std::min(size, args.size()), args.begin());
  std::vector<std::string> params;
  if (ac::TakeArguments(args, params)) {
    if (params.size() > ac::kMaxParams) __builtin_trap();
    for (const auto& p : params)
      if (p.size() > ac::kParamMax) __builtin_trap();
    std::vector<std::uint8_t> again(ac::kBlockSize, 0);
    ac::WriteArguments(again, params);
    std::vector<std::string> back;
    // The list read back from a fresh block must equal the one written; only an empty list may
    // fail to read back.
    if (!ac::TakeArguments(again, back) && !params.empty()) __builtin_trap();
    if (back != params) __builtin_trap();
  }
  return 0;
}
