/*
 * Encodes and decodes the parameter list passed through the SIM_SIM block. DoesNotFit is the
 * single size check: WriteArguments refuses anything it reports, and TakeArguments applies the
 * same limits to what it reads. The ready flag brackets each write and is cleared on taking, so a
 * written list is taken at most once.
 */
#include "ipc/argument_channel.hpp"

#include <algorithm>
#include <string>

namespace ks {
namespace argument_channel {

std::string DoesNotFit(const std::vector<std::string>& params) {
  if (params.size() > kMaxParams)
    return std::to_string(params.size()) + " arguments, at most " + std::to_string(kMaxParams) +
           " fit";
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (p.size() <= kParamMax) continue;
    constexpr std::size_t kShown = 60;
    return "argument " + std::to_string(i + 1) + " has " + std::to_string(p.size()) +
           " characters, at most " + std::to_string(kParamMax) + " fit: " + p.substr(0, kShown) +
           "...";
  }
  return {};
}

bool WriteArguments(std::span<std::uint8_t> block, const std::vector<std::string>& params) {
  // A block of the wrong size or a list that does not fit leaves the block untouched.
  if (block.size() != kBlockSize || !DoesNotFit(params).empty()) return false;
  block[kReadyOffset] = 0;
  block[kCountOffset] = static_cast<std::uint8_t>(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Entry i starts at 2 + i*201. For the last entry, i = 29, that gives 5831, and its final text
    // byte is 6031, inside the 6032-byte block.
    const std::size_t at = kEntriesOffset + i * kEntrySize;
    block[at] = static_cast<std::uint8_t>(params[i].size());
    std::copy(params[i].begin(), params[i].end(),
              block.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
  // The flag is set only after every entry is written, so a reader never sees a half-written list
  // marked ready.
  block[kReadyOffset] = 1;
  return true;
}

bool TakeArguments(std::span<std::uint8_t> block, std::vector<std::string>& params) {
  params.clear();
  if (block.size() != kBlockSize) return false;
  if (block[kReadyOffset] == 0 || block[kCountOffset] == 0) return false;
  // The flag is cleared before validation, so a malformed block is dropped once rather than read
  // again.
  block[kReadyOffset] = 0;
  // Another writer's block that claims more than it can hold is no line to
  // run, not even in part.
  const std::size_t count = block[kCountOffset];
  if (count > kMaxParams) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kEntriesOffset + i * kEntrySize;
    const std::size_t n = block[at];
    if (n > kParamMax) {
      params.clear();
      return false;
    }
    // The text bytes are copied as they stand; only the length is checked.
    params.emplace_back(reinterpret_cast<const char*>(block.data() + at + 1), n);
  }
  return true;
}

}  // namespace argument_channel

TSIM_SIM::TSIM_SIM(SharedBlockFactory& factory)
    : TSharedMem(factory, argument_channel::kName, argument_channel::kBlockSize) {}

}  // namespace ks
