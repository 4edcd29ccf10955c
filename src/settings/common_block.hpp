#pragma once

#include <string>

#include "settings/config_file_io.hpp"
#include "settings/program_options.hpp"

namespace ks {

// The first line that marks a configuration file as carrying the shared
// [COMMON] block of the companion program's family.
inline constexpr const char* kCommonHeader = "Header=ZELKOR SW configuration INI file";

// Reads the shared [COMMON] block of `file` into `options` when the file
// starts with the header line. The result counts the failures: 0 when the
// block was read, 1 when there is no header (nothing is read), and one more
// for every read error or a missing [COMMON] line. This program never writes
// the block.
int ReadCommonBlock(ConfigFileIo& io, const std::string& file, ProgramOptions& options);

}  // namespace ks
