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

// Why `params` do not fit the block (more than 30 of them, or one longer
// than 200 characters), naming the one that does not; empty when they fit.
// A line that does not fit is refused whole, never cut: a cut file name can
// name another file, and a cut line can drop its "/DOWNLOAD".
std::string DoesNotFit(const std::vector<std::string>& params);
// Writes the parameters, clearing the ready flag first and setting it last;
// false (nothing written) when they do not fit.
bool WriteArguments(std::span<std::uint8_t> block, const std::vector<std::string>& params);
// When the block is ready and holds parameters: them, and the ready flag
// cleared. A block of another size reads nothing; one whose count or
// lengths are out of range is cleared and reads nothing.
bool TakeArguments(std::span<std::uint8_t> block, std::vector<std::string>& params);
}  // namespace argument_channel

// The argument channel: one per process, written at start by a process with
// parameters and read by the running instance that was told about it.
class TSIM_SIM : public TSharedMem {
 public:
  explicit TSIM_SIM(SharedBlockFactory& factory);
  // The block is used without its mutex; it is checked before each use.
  bool Write(const std::vector<std::string>& params) {
    return Verify() && argument_channel::WriteArguments(Data(), params);
  }
  bool Take(std::vector<std::string>& params) {
    params.clear();
    return Verify() && argument_channel::TakeArguments(Data(), params);
  }
};

}  // namespace ks
