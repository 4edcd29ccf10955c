/*
 * Maps format codes 0 to 8 to untranslated names and to default file masks, using the same index
 * order in both tables. Any other code, kFormatElf among them, gives an empty view.
 */
#include "files/file_types.hpp"

namespace ks {

std::string_view FileFormatName(int code) {
  static constexpr std::string_view kNames[] = {"Binary",      "IntelHEX", "Tektronix",
                                                "Motorola",    "Exormax",  "MOS technology",
                                                "ASCII SPACE", "JEDEC",    "POF"};
  return code >= 0 && code <= 8 ? kNames[code] : std::string_view{};
}

std::string_view FileFormatMask(int code) {
  static constexpr std::string_view kMasks[] = {"*.*",   "*.HEX", "*.TEK", "*.MOT", "*.MOX",
                                                "*.MOS", "*.ASC", "*.JED", "*.POF"};
  return code >= 0 && code <= 8 ? kMasks[code] : std::string_view{};
}

}  // namespace ks
