#include "ipc/argument_channel.hpp"

#include <algorithm>

namespace ks {
namespace argument_channel {

void WriteArguments(std::span<std::uint8_t> block, const std::vector<std::string>& params) {
  if (block.size() != kBlockSize) return;
  block[kReadyOffset] = 0;
  const std::size_t count = std::min(params.size(), kMaxParams);
  block[kCountOffset] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kEntriesOffset + i * kEntrySize;
    const std::size_t n = std::min(params[i].size(), kParamMax);
    block[at] = static_cast<std::uint8_t>(n);
    std::copy_n(params[i].begin(), n, block.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
  block[kReadyOffset] = 1;
}

bool TakeArguments(std::span<std::uint8_t> block, std::vector<std::string>& params) {
  params.clear();
  if (block.size() != kBlockSize) return false;
  if (block[kReadyOffset] == 0 || block[kCountOffset] == 0) return false;
  const std::size_t count = std::min<std::size_t>(block[kCountOffset], kMaxParams);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kEntriesOffset + i * kEntrySize;
    const std::size_t n = std::min<std::size_t>(block[at], kParamMax);
    params.emplace_back(reinterpret_cast<const char*>(block.data() + at + 1), n);
  }
  block[kReadyOffset] = 0;
  return true;
}

}  // namespace argument_channel

TSIM_SIM::TSIM_SIM(SharedBlockFactory& factory)
    : TSharedMem(factory, argument_channel::kName, argument_channel::kBlockSize) {}

}  // namespace ks
