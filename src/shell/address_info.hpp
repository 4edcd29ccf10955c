#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "files/files_role.hpp"
#include "hw/simulators_role.hpp"
#include "shell/view.hpp"

namespace ks {

// The names of the address display's controls, shared by what the
// controller writes and what the window builds.
namespace address_control {
inline constexpr const char* kSimSize = "LSimSize";
inline constexpr const char* kSimOrg = "LOrgEprom";
inline constexpr const char* kSimStart = "LSimStart";
inline constexpr const char* kSimEnd = "LSimEnd";
inline constexpr const char* kBuffSize = "LBuffSize";
inline constexpr const char* kBuffOrg = "LOrgBuffer";
inline constexpr const char* kBuffStart = "LBuffStart";
inline constexpr const char* kBuffEnd = "LBuffEnd";
inline constexpr const char* kFileSize = "LFileSize";
inline constexpr const char* kFileStart = "LFileStart";
inline constexpr const char* kFileEnd = "LFileEnd";
inline constexpr const char* kFileName = "FileInfoFilename";
inline constexpr const char* kBuffBar = "BuffBar";
inline constexpr const char* kDevBar = "DevBar";
// Every label, and every bar.
inline constexpr std::array<const char*, 12> kLabels = {
    kSimSize,   kSimOrg,  kSimStart, kSimEnd,    kBuffSize, kBuffOrg,
    kBuffStart, kBuffEnd, kFileSize, kFileStart, kFileEnd,  kFileName};
inline constexpr std::array<const char*, 2> kBars = {kBuffBar, kDevBar};
}  // namespace address_control

// The address display of the main window for the active logical simulator.
struct AddressDisplay {
  std::vector<std::pair<std::string, std::string>> labels;  // control name, text
  RangeBarValues buff_bar, dev_bar;
};

// Upper-case hexadecimal with at least five digits.
std::string Hex5(std::int64_t value);

// Labels and bars for the active simulator `sim` (sizes and windows in device
// words), a buffer of `buffer_size` bytes in organisation `currview`, and the
// current file; "**" marks a buffer changed since the file was loaded.
AddressDisplay ComputeAddressDisplay(const ActiveSimulatorInfo& sim, std::int32_t buffer_size,
                                     std::uint8_t currview, const CurrentFileSummary& file,
                                     bool buffer_changed);

// Writes that display into the window's labels and bars.
void ShowAddressInfo(View& view, const ActiveSimulatorInfo& sim, const CurrentFileSummary& file,
                     const BufferState& buffer);

}  // namespace ks
