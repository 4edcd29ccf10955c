#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/file_system.hpp"
#include "files/file_types.hpp"
#include "files/line_fault.hpp"
#include "texts/text_service.hpp"

namespace ks {

// What recognition made of a file.
struct Recognition {
  enum Outcome : std::uint8_t {
    kRecognized,  // `format` says which
    kCannotOpen,  // the file cannot be opened or read
    kCancelled,   // the user broke it off
    kRefused,     // a text file whose first record breaks its format, or no record at all
  };
  Outcome outcome = kCannotOpen;
  FileFormat format = kFormatBinary;
  // kRefused: the format the first record looks like (Binary when it looks
  // like none), its line number and what is wrong with it.
  FileFormat looks_like = kFormatBinary;
  std::int64_t line = 0;
  LineFault fault;

  bool Recognized() const { return outcome == kRecognized; }
};

// Automatic recognition. "JED"/"POF" extensions decide by name; an ELF
// executable by its magic. A file that is not text (a NUL byte, control
// characters, bytes that are no UTF-8 in its first 4 KiB) is Binary, as is
// an empty file or one of nothing but line ends. A text file is one of the
// text formats, tried in the order of the table on its first non-empty
// line, or it is refused: a damaged record is never taken for binary data.
// `cancelled` is asked after every kRecognitionPollLines empty lines.
inline constexpr int kRecognitionPollLines = 4096;
Recognition RecognizeFile(FileSystem& fs, const std::string& name,
                          const std::function<bool()>& cancelled = {});

// The bytes at the start of a file look like text: no NUL, no control
// characters but blanks, line ends and the marks some formats use (STX,
// ETX, the DOS end-of-file), and bytes above 0x7F only as UTF-8.
bool LooksLikeText(std::span<const std::uint8_t> head);

// Why a file was refused, for the log: "Not a valid IntelHEX file: line 1:
// checksum 3A, expected 3B".
std::string DescribeRefusal(const TextService& texts, const Recognition& r);

}  // namespace ks
