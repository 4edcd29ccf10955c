#pragma once

#include <string_view>

#include "files/text_load.hpp"
#include "files/transfer.hpp"

namespace ks {

// The blanks between an ASCII Space line's tokens: a blank, and a comma,
// colon or semicolon, which count as one.
inline bool IsAsciiSpaceSeparator(char c) {
  return c == ' ' || c == ',' || c == ':' || c == ';';
}

// Recognition test of one line (empty lines are accepted).
bool ValidateAsciiSpaceLine(std::string_view line, bool& end_record);

LineRecord DecodeAsciiSpaceLine(std::string_view line, std::uint8_t* scratch);
TransferResult SaveAsciiSpace(Transfer& t);

}  // namespace ks
