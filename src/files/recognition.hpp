#pragma once

#include <functional>
#include <string>

#include "files/file_system.hpp"
#include "files/file_types.hpp"

namespace ks {

// Automatic recognition: "JED"/"POF" extensions by name, otherwise the first
// non-empty line of the file decides (Intel HEX, Tektronix, Motorola, MOS
// Technology, ASCII Space, in this order); anything else is Binary. False
// when the file cannot be opened or read, or when `cancelled` (asked after
// every kRecognitionPollLines empty lines) says the user broke it off.
inline constexpr int kRecognitionPollLines = 4096;
bool RecognizeFileFormat(FileSystem& fs, const std::string& name, FileFormat& format,
                         const std::function<bool()>& cancelled = {});

}  // namespace ks
