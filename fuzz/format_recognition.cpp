// Automatic format recognition on arbitrary file contents.
#include "file_fuzz_common.hpp"
#include "files/format_table.hpp"
#include "files/recognition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::fuzz::MemoryFileSystem fs(data, size);
  ks::FileFormat format = ks::kFormatExormax;  // a format no contents can give
  if (!ks::RecognizeFileFormat(fs, "in.dat", format)) __builtin_trap();
  // Contents give Binary (nothing recognised) or a format with a line test.
  const ks::FileFormatRow* row = ks::FindFileFormat(format);
  if (row == nullptr || (format != ks::kFormatBinary && row->validate == nullptr)) __builtin_trap();
  return 0;
}
