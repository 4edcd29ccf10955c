#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ipc/shared_mem.hpp"

namespace ks {

// Layout of the argument channel "SIM_SIM": a parameter count, a ready flag,
// then 30 entries of a length byte and up to 200 characters.
namespace argument_channel {
inline constexpr const char* kName = "SIM_SIM";
inline constexpr std::size_t kMaxParams = 30;
inline constexpr std::size_t kParamMax = 200;
inline constexpr std::size_t kEntrySize = 201;
inline constexpr std::size_t kCountOffset = 0;
inline constexpr std::size_t kReadyOffset = 1;
inline constexpr std::size_t kEntriesOffset = 2;
inline constexpr std::size_t kBlockSize = kEntriesOffset + kMaxParams * kEntrySize;  // 6032

// Writes the parameters, the first 30 of them each cut to 200 characters,
// clearing the ready flag first and setting it last.
void WriteArguments(std::span<std::uint8_t> block, const std::vector<std::string>& params);
// When the block is ready and holds parameters: them (a count above 30 reads
// 30, a length above 200 reads 200), and the ready flag cleared. A block of
// another size reads nothing.
bool TakeArguments(std::span<std::uint8_t> block, std::vector<std::string>& params);
}  // namespace argument_channel

// The argument channel: one per process, written at start by a process with
// parameters and read by the running instance that was told about it.
class TSIM_SIM : public TSharedMem {
 public:
  explicit TSIM_SIM(SharedBlockFactory& factory);
  // The block is used without its mutex; it is checked before each use.
  void Write(const std::vector<std::string>& params) {
    if (Verify()) argument_channel::WriteArguments(Data(), params);
  }
  bool Take(std::vector<std::string>& params) {
    params.clear();
    return Verify() && argument_channel::TakeArguments(Data(), params);
  }
};

}  // namespace ks
