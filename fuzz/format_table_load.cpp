// The loader of every format the format table can load, picked by the first
// byte of the input; a format added to the table is fuzzed here at once.
#include <array>

#include "file_fuzz_common.hpp"
#include "files/format_table.hpp"

namespace {

struct Loadable {
  std::array<ks::FileFormat, 64> codes{};
  std::size_t count = 0;
  Loadable() {
    for (const ks::FileFormatRow& row : ks::FileFormats())
      if (row.Loadable() && count < codes.size()) codes[count++] = row.code;
    if (count == 0) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Loadable loadable;
  if (size < 2) return 0;
  ks::fuzz::LoadOnce(data + 1, size - 1, loadable.codes[data[0] % loadable.count]);
  return 0;
}
