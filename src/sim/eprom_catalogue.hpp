#pragma once

#include <cstdint>
#include <string_view>

#include "common/types.hpp"

namespace ks {

// The EPROM types a logical simulator can emulate, by catalogue code 0..9.
// Codes are stored in logsimtype::EpromType, in the configuration file as
// size-order positions, and sent to the hardware as size codes.
struct EpromInfo {
  std::string_view Name;  // "2716" .. "27100"
  std::int32_t Size;      // bytes
  std::uint8_t Pins;      // 24, 28 or 32
  bool Is27100;           // only code 9
  std::uint8_t Position;  // place in the size order
  std::uint8_t SizeCode;  // what the unit is told
};

inline constexpr int kEpromTypeCount = 10;
inline constexpr std::uint8_t kEprom27512 = 5;
inline constexpr std::uint8_t kEprom27040 = 8;
inline constexpr std::uint8_t kEprom27100 = 9;

// The catalogue row of `code`, or nullptr for a code outside 0..9.
const EpromInfo* FindEprom(int code);
inline bool ValidEpromCode(int code) {
  return code >= 0 && code < kEpromTypeCount;
}

// Catalogue columns. A code outside 0..9 gives 0 / false.
std::int32_t EpromSize(int code);
std::uint8_t EpromPins(int code);
bool EpromIs27100(int code);
std::uint8_t EpromSizeCode(int code);

// Size order: 2716, 2732, 2764, 27128, 27256, 27512, 27010, 27100, 27020,
// 27040. TypeToPosition gives -1 for an unknown code; PositionToType gives
// 0 (2716) for an unknown position.
int TypeToPosition(int code);
int PositionToType(int position);

// Size-order position of an exact type name ("27100" -> 7); -1 for anything
// else, including names with blanks around them.
int EpromPositionByName(std::string_view name);

// Name tables, 30 entries each, indexed by width * 10 + code.
inline constexpr int kEpromNameCount = 30;
std::string_view EpromLongNameAt(int index);   // "2x 2716  (2k x16)"
std::string_view EpromShortNameAt(int index);  // "2x 2716"
std::string_view EpromOrgNameAt(int index);    // "(2k x16)"
// The same by width and code; empty for an unknown combination.
std::string_view EpromLongName(mixtype width, int code);
std::string_view EpromShortName(mixtype width, int code);
std::string_view EpromOrgName(mixtype width, int code);

}  // namespace ks
