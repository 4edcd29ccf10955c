#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "files/file_system.hpp"
#include "files/file_types.hpp"

namespace ks {

class Transfer;

// Codes of ReadTextLine.
enum LineCode : int {
  kLineCancelled = 0,
  kLineError = 1,
  kLineEmpty = 2,
  kLineReady = 3,
};

// Line reading shared by the text loaders: lines end at LF or CR LF (a lone
// CR is an ordinary character); longer lines are cut to `max_len` and the
// rest discarded. Reads the file in blocks that start small and double up to
// `block`, so that a small file costs a small buffer.
class TextReader {
 public:
  explicit TextReader(std::unique_ptr<InputFile> file, std::size_t max_len = 1000,
                      std::size_t block = 1 << 18);

  // True when no further line can be read (end of the file; a pending read
  // error is not the end: ReadTextLine reports it).
  bool AtEnd();

  // The next line with the loaders' bookkeeping: line count, cancel request,
  // read error messages, byte count and trimming of trailing characters that
  // are not hexadecimal digits. `line` stays valid until the next call.
  LineCode ReadTextLine(Transfer& t, std::string_view& line);

  // How a load ends when ReadTextLine said cancelled or error: the progress
  // window closes and the result is "cancelled" or "failed".
  static TransferResult EndOfLoad(Transfer& t, LineCode code);

  // The next raw line without bookkeeping (pre-scans, recognition). False at
  // the end of the file or on a read error (then Error() is set).
  bool NextLine(std::string_view& line);
  int Error() const { return error_; }
  // The last line was longer than `max_len` and was cut.
  bool Cut() const { return cut_; }
  // Stop reading a line once it is cut instead of skipping its rest: for
  // looking at the first line of a file that may have no line ends at all.
  void KeepRestOfCutLine() { skip_rest_ = false; }

 private:
  bool Fill();

  std::unique_ptr<InputFile> file_;
  std::size_t max_len_;
  std::unique_ptr<char[]> block_;  // uninitialised; only read bytes are looked at
  std::size_t block_size_ = 0, max_block_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  bool cut_ = false;
  bool skip_rest_ = true;
  int error_ = 0;
  std::vector<char> line_;
};

// Removes trailing characters that are not hexadecimal digits while the line
// is at least 2 characters long.
std::string_view TrimTrailingNonHex(std::string_view line);

}  // namespace ks
