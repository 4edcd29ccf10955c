#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texts/text_service.hpp"

namespace ks {

// Why a line of a text data file is not a valid record of its format: an
// English text with up to two "%s" and their values, translated when shown.
struct LineFault {
  std::string_view english;  // empty: no fault found
  std::string first, second;

  explicit operator bool() const { return !english.empty(); }
};

LineFault Fault(std::string_view english, std::string first = {}, std::string second = {});

// "line N: <the fault>", translated.
std::string DescribeLineFault(const TextService& texts, std::int64_t line, const LineFault& fault);

// What is wrong with one trimmed line of each text format; no fault when the
// format's own line test would take it. Each looks for the first thing a
// person would have to mend: the start mark, a character that is no digit,
// the length, the record type, the count, the checksum.
LineFault DiagnoseIntelHexLine(std::string_view line);
LineFault DiagnoseMotorolaLine(std::string_view line);
LineFault DiagnoseTektronixLine(std::string_view line);
LineFault DiagnoseMosLine(std::string_view line);
LineFault DiagnoseAsciiSpaceLine(std::string_view line);

}  // namespace ks
