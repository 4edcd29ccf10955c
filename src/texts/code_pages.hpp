#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// Language files are Windows texts: single-byte ANSI in the language's code
// page (1250, 1251 or 1252) or UTF-16 little-endian behind an FF FE marker.
// The program shows UTF-8, so every line is converted on reading.

void AppendUtf8(std::string& out, char32_t c);

// The character of one byte of code page 1250, 1251 or 1252 (any other
// number reads as 1252); U+FFFD where the code page leaves the byte undefined.
char16_t AnsiCharacter(std::uint8_t byte, int code_page);

// Bytes of code page 1250, 1251 or 1252 (any other number reads as 1252).
std::string AnsiToUtf8(std::string_view text, int code_page);

// The other way, for writing language files: UTF-8 text in code page 1250,
// 1251 or 1252 (none when a character has no place in it or the UTF-8 is
// broken), and as UTF-16LE code units (broken UTF-8 gives none).
std::optional<std::string> Utf8ToAnsi(std::string_view text, int code_page);
std::optional<std::vector<std::uint8_t>> Utf8ToUtf16Le(std::string_view text);

// UTF-16LE code units (without the marker); surrogate pairs are joined, a
// lone surrogate or a dangling odd byte's unit becomes U+FFFD, an odd last
// byte is dropped.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

// FF FE (and, taken the same way, FE FF) at the start marks Unicode text.
bool HasUnicodeMarker(std::span<const std::uint8_t> bytes);

// Lines ending in CR LF, LF or CR; a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text);

// The UTF-8 lines of a language file whose ANSI form uses `code_page`.
std::vector<std::string> LanguageFileLines(std::span<const std::uint8_t> bytes, int code_page);

}  // namespace ks
