#pragma once

#include <string_view>

#include "files/text_load.hpp"
#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateMosLine(std::string_view line, bool& end_record);

LineRecord DecodeMosLine(std::string_view line, std::uint8_t* scratch);
TransferResult SaveMos(Transfer& t);

}  // namespace ks
