#pragma once

#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateAsciiSpaceLine(std::string_view line, bool& end_record);

TransferResult LoadAsciiSpace(Transfer& t);
TransferResult SaveAsciiSpace(Transfer& t);

}  // namespace ks
