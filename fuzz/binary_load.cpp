// The loader of one data file format on arbitrary file contents.
#include "file_fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::fuzz::LoadOnce(data, size, ks::kFormatBinary);
  return 0;
}
