#pragma once

#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateIntelHexLine(std::string_view line, bool& end_record);

TransferResult LoadIntelHex(Transfer& t);
TransferResult SaveIntelHex(Transfer& t);

}  // namespace ks
