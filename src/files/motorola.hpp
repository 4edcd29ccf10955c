#pragma once

#include <string_view>

#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateMotorolaLine(std::string_view line, bool& end_record);

// One loader and one saver for Motorola S-records and Exormax (every 16-bit
// word stored with its bytes swapped); `exormax` selects the latter.
TransferResult LoadMotorola(Transfer& t, bool exormax);
TransferResult SaveMotorola(Transfer& t, bool exormax);

}  // namespace ks
