#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/files_role.hpp"
#include "hw/simulators_role.hpp"
#include "shell/view.hpp"

namespace ks {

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

}  // namespace ks
