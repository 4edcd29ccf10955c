#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/strings.hpp"

namespace ks {

// Lines and values of the configuration file are at most this long.
inline constexpr std::size_t kConfigLineMax = 255;

// Text helpers of the configuration file: trimming drops every byte up to
// and including the blank at both ends; case rules are ASCII.

// The value of `key` in `section` of the visible text `text`, whose file part
// starts at `file_start` (the two bytes before it are CR LF). The section
// header must be exactly "[" section "]" followed by CR LF at the start of the
// file or after a line end; its entries run to the next line starting with
// "[". Empty when the section or key is missing.
std::string FindConfigValue(std::string_view text, std::size_t file_start, std::string_view section,
                            std::string_view key);

// The file `file` after writing key=value into `section`: an existing key
// line is replaced, a missing key is inserted before the next section header,
// the first "_END_" line or the end of the file, whichever comes first; a
// missing section goes before the first "_END_" line or to the end. The section is
// matched trimmed and without regard to case. Every line is cut to 255
// characters and ends with CR LF. Nothing (no value) for a key or section
// that could not be found again (see ValidConfigName).
std::optional<std::string> ApplyConfigWrite(std::string_view file, std::string_view section,
                                            std::string_view key, std::string_view value);

// Whether a key (or, with `section` true, a section name) can be written so
// that it is found again: not empty after trimming (keys), no line break or
// zero byte, short enough for its line; a key holds no "=" and does not start
// with "[".
bool ValidConfigName(std::string_view name, bool section);

// A value as it may be written: line breaks and zero bytes (which would break
// the file's line structure) become blanks, and it is cut to 255 characters.
std::string CleanConfigValue(std::string_view value);

// A whole-number value: optional sign, then decimal digits, or "$" or "0x"
// followed by hexadecimal digits, surrounding blanks allowed, within the
// 32-bit signed range. False for anything else.
bool ParseConfigInt(std::string_view text, std::int32_t& out);

}  // namespace ks
