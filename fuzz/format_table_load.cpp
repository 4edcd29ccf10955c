// The loader of every format the format table can load, picked by the first
// byte of the input; a format added to the table is fuzzed here at once.
#include <vector>

#include "file_fuzz_common.hpp"
#include "files/format_table.hpp"

namespace {

const std::vector<ks::FileFormat>& LoadableFormats() {
  static const std::vector<ks::FileFormat> codes = [] {
    std::vector<ks::FileFormat> v;
    for (const ks::FileFormatRow& row : ks::FileFormats())
      if (row.Loadable()) v.push_back(row.code);
    if (v.empty()) __builtin_trap();
    return v;
  }();
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<ks::FileFormat>& formats = LoadableFormats();
  if (size < 2) return 0;
  ks::fuzz::LoadOnce(data + 1, size - 1, formats[data[0] % formats.size()]);
  return 0;
}
