#pragma once

#include <string_view>

#include "files/text_load.hpp"
#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateIntelHexLine(std::string_view line, bool& end_record);

// One line of a load: data, end, segment (02) and linear (04) base records.
LineRecord DecodeIntelHexLine(std::string_view line, std::uint8_t* scratch);
// Interactive loads: asks for the new segment and relocates the file's
// segments so that its lowest one lands there.
void PrepareIntelHexLoad(Transfer& t, TextLoadContext& ctx);
TransferResult SaveIntelHex(Transfer& t);

}  // namespace ks
