#pragma once

#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateMosLine(std::string_view line, bool& end_record);

TransferResult LoadMos(Transfer& t);
TransferResult SaveMos(Transfer& t);

}  // namespace ks
