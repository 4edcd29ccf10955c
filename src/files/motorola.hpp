#pragma once

#include <string_view>

#include "files/text_load.hpp"
#include "files/transfer.hpp"

namespace ks {

// Recognition test of one line (empty lines are accepted).
bool ValidateMotorolaLine(std::string_view line, bool& end_record);

// One line of a Motorola or Exormax load; lines not starting with "S" are
// passed over.
LineRecord DecodeMotorolaLine(std::string_view line, std::uint8_t* scratch);
// Exormax stores every 16-bit word with its bytes swapped: after the load
// the loaded words are swapped back.
void SwapLoadedWords(Transfer& t);

TransferResult SaveMotorola(Transfer& t);
TransferResult SaveExormax(Transfer& t);

}  // namespace ks
