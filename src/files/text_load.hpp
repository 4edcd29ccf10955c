#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/line_fault.hpp"
#include "files/transfer.hpp"

namespace ks {

// What one line of a text data file holds, as its format's decoder reads it.
struct LineRecord {
  enum Kind : std::uint8_t {
    kData,     // `count` bytes from `bytes` at `address`
    kEnd,      // the end record
    kNoData,   // a valid record that places nothing (header, count, start address)
    kSkip,     // no record at all (a comment line): passed over unseen
    kError,    // a malformed line
    kSegment,  // new segment: `address` is the paragraph number
    kBase,     // new base address: `address` is the base itself
    kStart,    // start address: `address`, segment:offset when `count` is 1
  };
  Kind kind = kError;
  std::int64_t address = 0;
  std::int32_t count = 0;
  const std::uint8_t* bytes = nullptr;
};

// Room a decoder may use for the bytes of one line (a line is at most 1000
// characters, so at most 500 digit pairs).
inline constexpr std::size_t kLineScratch = 520;

// Reads one trimmed, non-empty line; the record's bytes may point into
// `scratch` (kLineScratch bytes) or into the line.
using LineDecoder = LineRecord (*)(std::string_view line, std::uint8_t* scratch);

// What a format's records may move while loading.
struct TextLoadContext {
  std::int64_t base = 0;            // added to every data record's address
  std::int64_t segment_offset = 0;  // taken from a segment record's paragraph
};

// How the bytes of a data record reach the buffer.
enum class Placement : std::uint8_t {
  // The buffer grows to the record; bytes below 0 or past the largest buffer
  // are left out and loading goes on (the warning comes at the end).
  kClipAndGrow,
  // The buffer grows to the record; a negative address, one below the
  // negative offset or one past the largest buffer stops the load.
  kGrowUntilBad,
  // 16-bit addresses in the buffer as it is; past its end stops the load, an
  // address below the negative offset ends it at once.
  kFixed16,
};

// When a load that went through says "done".
enum class DoneWhen : std::uint8_t {
  kUnlessLeftOut,   // unless data were left out (then the warning instead)
  kAfterEndRecord,  // only after the end record
  kAtEndOfFile,     // when no line is left unread
};

// What the end record does.
enum class EndRecordRule : std::uint8_t {
  kStop,            // the pointers are shown and the load stops
  kStopUnshown,     // the load stops at once
  kStopWarnIfMore,  // as kStop; lines after it are left out with the warning
};

// Everything a text format brings to the shared record loop.
struct TextRules {
  LineDecoder decode = nullptr;
  // What is wrong with a line the decoder refused (for the log).
  LineFault (*diagnose)(std::string_view line) = nullptr;
  std::size_t max_line = 1000;      // longer lines are cut to this
  bool long_line_is_error = false;  // a cut line is an error line
  bool fatal_open_error = true;     // the long-text box follows an open failure
  Placement placement = Placement::kFixed16;
  bool cancel_after_record = false;  // the user's cancel is also taken after each record
  DoneWhen done_when = DoneWhen::kAtEndOfFile;
  EndRecordRule end_record = EndRecordRule::kStop;
  // Before the buffer is erased (may set up the context); after a load
  // without error lines (may rework the loaded bytes).
  void (*prepare)(Transfer& t, TextLoadContext& ctx) = nullptr;
  void (*after_load)(Transfer& t) = nullptr;
};

// The one loop of the text loaders: reads the lines, decodes them with the
// format's decoder, places the bytes, shows progress, takes the user's
// cancel and ends with the load's messages and result.
TransferResult LoadTextRecords(Transfer& t, const TextRules& rules);

}  // namespace ks
