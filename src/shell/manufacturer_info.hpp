#pragma once

#include <string>
#include <string_view>

namespace ks {

// The maker's details read from "sim.mfr", each cut to its capacity.
struct ManufacturerInfo {
  std::string id;       // maker name, 20
  std::string address;  // customer support, 255
  std::string phone;    // 50
  std::string fax;      // 50
  std::string email;    // 50
  std::string www;      // 127
  std::string logo;     // logo picture file, 12
  std::string icon;     // icon file, 12
  std::string splash;   // splash picture file, 12
};

// ReadManufacturerInfo results.
inline constexpr int kMfrOk = 0;
inline constexpr int kMfrMissing = 1;
inline constexpr int kMfrCorrupted = 2;          // trailer check mismatch
inline constexpr int kMfrBadProgramVersion = 3;  // the version text has no "/"
inline constexpr int kMfrWrongVersion = 4;

// The version number of a version text: the part before the first "/"
// without a trailing "T". Empty when there is no "/".
std::string VersionNumberOf(std::string_view program_version);

// One value of an INI-like text: the section header is matched trimmed and
// upper-cased, the key is compared with the text before the first "=" of a
// line, and the value is the rest of the line as written, with every "<BR>"
// turned into CR LF. Missing section or key: empty.
std::string ReadMfrValue(std::string_view content, std::string_view section, std::string_view key);

// Reads "sim.mfr" at `path` into `info`: 0 on success, 1 when the file cannot
// be opened, 2 when it fails the trailer check, 3 when the program version
// has no "/", 4 when its "SIMver" differs from the program's version number.
int ReadManufacturerInfo(const std::string& path, std::string_view program_version,
                         ManufacturerInfo& info);

}  // namespace ks
