// Automatic format recognition on arbitrary file contents.
#include "file_fuzz_common.hpp"
#include "files/recognition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::fuzz::MemoryFileSystem fs(data, size);
  ks::FileFormat format = ks::kFormatExormax;
  if (!ks::RecognizeFileFormat(fs, "in.dat", format)) __builtin_trap();
  if (format == ks::kFormatExormax || format > ks::kFormatAsciiSpace) __builtin_trap();
  return 0;
}
