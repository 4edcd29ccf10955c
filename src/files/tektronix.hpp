#pragma once

#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateTektronixLine(std::string_view line, bool& end_record);

TransferResult LoadTektronix(Transfer& t);
TransferResult SaveTektronix(Transfer& t);

}  // namespace ks
