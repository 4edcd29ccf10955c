/*
 * Explains, in words a user can act on, why a line of a text data file is not a valid record. Each
 * Diagnose function checks its format's fields in a fixed order and returns at the first problem.
 * The small helpers build each LineFault from an English template and up to two values.
 * DescribeLineFault translates the template only when the message is shown and puts the line
 * number in front.
 */
#include "files/line_fault.hpp"

#include <cstdio>
#include <utility>

#include "files/ascii_space.hpp"
#include "files/hex_digits.hpp"

namespace ks {
namespace {

std::string Number(std::size_t n) {
  return std::to_string(n);
}

std::string Hex(unsigned value, int digits) {
  char text[9];
  // The buffer holds up to 8 digits and the terminator; snprintf cuts anything longer.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// A character as the user would want to see it named: itself in quotes when
// printable, else its code.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Printable ASCII is quoted and anything else shown by its code, so a tab becomes "0x09".
  if (u >= 0x20 && u < 0x7F) return std::string("\"") + c + "\"";
  return "0x" + Hex(u, 2);
}

LineFault NotDigit(std::string_view line, std::size_t i) {
  return Fault("%s in column %s is not a hexadecimal digit", Shown(line[i]), Number(i + 1));
}

// The first character from `from` on that is no hexadecimal digit; npos when
// every one is.
std::size_t FirstNonDigit(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size(); ++i)
    if (!hex::IsDigit(line[i])) return i;
  return std::string_view::npos;
}

LineFault Checksum(unsigned found, unsigned expected, int digits) {
  return Fault("checksum %s, expected %s", Hex(found, digits), Hex(expected, digits));
}

LineFault CountSays(std::size_t says, std::size_t holds) {
  return Fault("the count says %s bytes, the record holds %s", Number(says), Number(holds));
}

// The start mark, then hexadecimal digits only, then at least `min` characters.
LineFault CheckFrame(std::string_view line, std::string_view marks, std::size_t min) {
  // Callers have ruled out empty lines. Any character of `marks` opens a record, but the message
  // names only the first, so Motorola's "Ss" is shown as "S". Digits are checked from position 1
  // before the length.
  if (marks.find(line[0]) == std::string_view::npos)
    return Fault("does not start with %s", Shown(marks[0]));
  if (const std::size_t bad = FirstNonDigit(line, 1); bad != std::string_view::npos)
    return NotDigit(line, bad);
  if (line.size() < min) return Fault("too short for a record");
  return {};
}

}  // namespace

LineFault Fault(std::string_view english, std::string first, std::string second) {
  // `english` is kept as a view, so it must outlive the fault; the callers pass literals.
  return {english, std::move(first), std::move(second)};
}

std::string DescribeLineFault(const TextService& texts, std::int64_t line, const LineFault& fault) {
  const std::string what =
      fault ? FormatText(texts.Translate(fault.english), fault.first, fault.second)
            : texts.Translate("not a valid record");
  return FormatText(texts.Translate("line %s: %s"), std::to_string(line), what);
}

LineFault DiagnoseIntelHexLine(std::string_view line) {
  if (line.empty()) return {};
  if (LineFault f = CheckFrame(line, ":", 11)) return f;
  const std::size_t n = line.size();
  // An even length leaves an unpaired digit after the colon. End records are then taken at any
  // length.
  if (n % 2 == 0) return Fault("an odd number of hexadecimal digits");
  const unsigned count = hex::Byte(line, 1);
  const unsigned type = hex::Byte(line, 7);
  const std::size_t data = (n - 11) / 2;
  switch (type) {
    case 0:
      if (data != count) return CountSays(count, data);
      break;
    case 1: break;
    case 2:
    case 4:
      if (data != 2) return Fault("record type %s must hold %s data bytes", Hex(type, 2), "2");
      break;
    case 3:
    case 5:
      if (data != 4) return Fault("record type %s must hold %s data bytes", Hex(type, 2), "4");
      break;
    default: return Fault("unknown record type %s", Hex(type, 2));
  }
  unsigned sum = 0;
  // Every pair but the last is summed; ":00000001FF" sums 1 and expects 0xFF.
  for (std::size_t i = 1; i + 2 < n; i += 2) sum += hex::Byte(line, i);
  const unsigned found = hex::Byte(line, n - 2);
  const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
  if (found != expected) return Checksum(found, expected, 2);
  return {};
}

LineFault DiagnoseMotorolaLine(std::string_view line) {
  if (line.empty()) return {};
  if (LineFault f = CheckFrame(line, "Ss", 10)) return f;
  const char type = line[1];
  if (type == '4' || type == '6') return Fault("unknown record type %s", std::string("S") + type);
  // S0 headers pass once framed; type digits other than 1, 2 and 3 are handled as non-data
  // records.
  if (type == '0') return {};
  const std::size_t n = line.size();
  const unsigned count = hex::Byte(line, 2);
  const std::size_t holds = (n - 4) / 2;  // pairs after the count
  const bool data = type == '1' || type == '2' || type == '3';
  // The count covers address, data and checksum. Data records must be exactly 2 × count + 4
  // characters, the others at least that long with a count of 1 or more.
  if (data ? n != 2 * std::size_t{count} + 4 : n < 2 * std::size_t{count} + 4 || count < 1)
    return CountSays(count, holds);
  if (n % 2 != 0) return Fault("an odd number of hexadecimal digits");
  unsigned sum = 0;
  const std::size_t at = 2 * std::size_t{count} + 2;
  for (std::size_t i = 2; i < at; i += 2) sum += hex::Byte(line, i);
  const unsigned found = hex::Byte(line, at);
  // The ones' complement of the sum's low byte: "S9030000FC" sums 3 and expects 0xFC.
  const unsigned expected = ~sum & 0xFF;
  if (found != expected) return Checksum(found, expected, 2);
  return {};
}

LineFault DiagnoseTektronixLine(std::string_view line) {
  if (line.empty()) return {};
  if (LineFault f = CheckFrame(line, "/", 9)) return f;
  auto digit_sum = [&](std::size_t from, std::size_t len) {
    unsigned sum = 0;
    for (std::size_t i = from; i < from + len; ++i) sum += hex::Digit(line[i]);
    return sum & 0xFF;
  };
  const std::size_t n = line.size();
  // The header checksum adds digit values, not bytes, of the four address and two count digits:
  // "/00100001" sums 1 and needs "01".
  if (const unsigned found = hex::Byte(line, 7), expected = digit_sum(1, 6); found != expected)
    return Fault("header checksum %s, expected %s", Hex(found, 2), Hex(expected, 2));
  const unsigned count = hex::Byte(line, 5);
  const std::size_t holds = n >= 11 ? (n - 11) / 2 : 0;
  if (count > 128) return Fault("more than %s data bytes", "128");
  // A count of 0 means a 9-character header alone; otherwise the data start at 9 and the last two
  // characters are the checksum.
  if (count == 0 ? n != 9 : (n < 11 || (n - 11) % 2 != 0 || count != holds))
    return CountSays(count, holds);
  if (count == 0) return {};
  if (const unsigned found = hex::Byte(line, n - 2), expected = digit_sum(9, 2 * count);
      found != expected)
    return Checksum(found, expected, 2);
  return {};
}

LineFault DiagnoseMosLine(std::string_view line) {
  if (line.empty()) return {};
  if (LineFault f = CheckFrame(line, ";", 3)) return f;
  const std::size_t n = line.size();
  const unsigned count = hex::Byte(line, 1);
  // Any zero count is reported this way, before the length is looked at.
  if (count == 0) return Fault("an end record before any data");
  if (n > 256) return Fault("longer than %s characters", "256");
  if (n != 2 * std::size_t{count} + 11) return CountSays(count, n >= 11 ? (n - 11) / 2 : 0);
  // The checksum in the last four digits covers the count, both address bytes and the data, and is
  // compared with the 16-bit complement of their sum.
  std::uint32_t sum = count + hex::Byte(line, 3) + hex::Byte(line, 5);
  for (unsigned i = 0; i < count; ++i) sum += hex::Byte(line, 7 + 2 * i);
  const unsigned found = hex::Value(line, n - 4, 4);
  const unsigned expected = ~sum & 0xFFFF;
  if (found != expected) return Checksum(found, expected, 4);
  return {};
}

LineFault DiagnoseAsciiSpaceLine(std::string_view line) {
  if (line.empty()) return {};
  if (line.size() > 254) return Fault("longer than %s characters", "254");
  for (std::size_t i = 0; i < line.size(); ++i)
    if (!IsAsciiSpaceSeparator(line[i]) && !hex::IsDigit(line[i]))
      return Fault("%s in column %s is not a hexadecimal digit or a blank", Shown(line[i]),
                   Number(i + 1));
  // Reached only when every character is valid, so a line of blanks alone is reported here.
  if (IsAsciiSpaceSeparator(line[0])) return Fault("starts with a blank");
  std::size_t i = 0;
  while (i < line.size() && !IsAsciiSpaceSeparator(line[i])) ++i;
  if (i > 4) return Fault("an address of more than 4 digits");
  bool data = false;
  while (i < line.size()) {
    if (IsAsciiSpaceSeparator(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !IsAsciiSpaceSeparator(line[j])) ++j;
    if (j - i > 2) return Fault("a data byte of more than 2 digits in column %s", Number(i + 1));
    data = true;
    i = j;
  }
  // A lone address such as "0100" ends here.
  if (!data) return Fault("no data after the address");
  return {};
}

}  // namespace ks
