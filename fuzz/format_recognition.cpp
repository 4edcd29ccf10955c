// Automatic format recognition on arbitrary file contents.
#include <algorithm>
#include <span>

#include "file_fuzz_common.hpp"
#include "files/format_table.hpp"
#include "files/recognition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::fuzz::MemoryFileSystem fs(data, size);
  const ks::Recognition r = ks::RecognizeFile(fs, "in.dat");
  const ks::FileFormatRow* row = ks::FindFileFormat(r.format);
  const std::span<const std::uint8_t> head(data, std::min<std::size_t>(size, 4096));
  switch (r.outcome) {
    case ks::Recognition::kRecognized:
      // Binary, an executable by its magic, or a format with a line test; a
      // text format only for text.
      if (row == nullptr) __builtin_trap();
      if (r.format != ks::kFormatBinary && r.format != ks::kFormatElf &&
          (row->validate == nullptr || !ks::LooksLikeText(head)))
        __builtin_trap();
      break;
    case ks::Recognition::kRefused:
      // Only text is refused, and only what looks like no format or like
      // one whose lines can be explained.
      if (size == 0 || !ks::LooksLikeText(head) || r.line < 1) __builtin_trap();
      if (r.looks_like != ks::kFormatBinary) {
        const ks::FileFormatRow* like = ks::FindFileFormat(r.looks_like);
        if (like == nullptr || like->text.diagnose == nullptr) __builtin_trap();
      }
      break;
    default: __builtin_trap();  // a file in memory always opens and nobody cancels
  }
  return 0;
}
