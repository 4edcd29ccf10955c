#pragma once

#include <string>

#include "files/file_system.hpp"
#include "files/file_types.hpp"

namespace ks {

// Automatic recognition: "JED"/"POF" extensions by name, otherwise the first
// non-empty line of the file decides (Intel HEX, Tektronix, Motorola, MOS
// Technology, ASCII Space, in this order); anything else is Binary. False
// when the file cannot be opened or read.
bool RecognizeFileFormat(FileSystem& fs, const std::string& name, FileFormat& format);

}  // namespace ks
