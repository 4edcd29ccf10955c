#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/strings.hpp"

namespace ks {

// Lines and values of the configuration file are at most this long.
inline constexpr std::size_t kConfigLineMax = 255;

// Text helpers of the configuration file: trimming drops every byte up to
// and including the blank at both ends; case rules are ASCII.

// Lines end at LF or CR LF alike (the program writes CR LF; any editor may
// leave LF); a CR elsewhere is part of its line.

// The value of `key` in `section` of the visible text `text`, whose file part
// starts at `file_start`. The section header must be a line of exactly "["
// section "]"; its entries run to the next line whose trimmed text starts
// with "[". Empty when the section or key is missing.
std::string FindConfigValue(std::string_view text, std::size_t file_start, std::string_view section,
                            std::string_view key);

// Where the part of `file` that reading sees ends: at the start of the first
// line "_END_", else at the end of the file.
std::size_t VisibleConfigEnd(std::string_view file);

// How much of `file` reading takes when only `room` bytes of it are read:
// all of it when it fits, else the whole lines within `room` (a line the
// limit cuts is left out rather than read cut short). `file` may hold more
// than `room` bytes: a line whose LF comes right after the limit is whole.
std::size_t ReadableConfigLength(std::string_view file, std::size_t room);

// The entries of the visible part of `file` that a read finds on a line
// starting at or after `from`, as "[section] key", in file order: the first
// occurrence of each key in the first block of each section. Entries outside
// any section, in a repeated section or repeating a key are never read and
// are left out.
std::vector<std::string> ConfigEntriesFrom(std::string_view file, std::size_t from);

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
