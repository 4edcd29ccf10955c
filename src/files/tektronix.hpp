#pragma once

#include <string_view>

#include "files/text_load.hpp"
#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateTektronixLine(std::string_view line, bool& end_record);

LineRecord DecodeTektronixLine(std::string_view line, std::uint8_t* scratch);
TransferResult SaveTektronix(Transfer& t);

}  // namespace ks
