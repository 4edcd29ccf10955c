// The ELF loader on arbitrary file contents. Beyond the harness's checks:
// a failed load says why and leaves the buffer as it was; a finished one
// holds exactly the segments' file bytes where a plain model of the
// placement puts them, and its symbols lie in the loaded bytes.
#include <algorithm>
#include <span>
#include <vector>

#include "file_fuzz_common.hpp"
#include "files/elf_image.hpp"

namespace {

using ks::fuzz::LoadOutcome;

constexpr std::uint8_t kBlank = ks::BufferState::BLANKCONST & 0xFF;
// The model writes byte by byte: inputs that would have it write more are
// left to the other checks.
constexpr std::uint64_t kModelWork = 1 << 22;

void FailedLoadLeftTheBuffer(const LoadOutcome& o) {
  if (o.files.state.error_reason.empty() || o.files.state.symbols != nullptr) __builtin_trap();
  if (o.buffer.CBSIZE != ks::fuzz::kStartSize) __builtin_trap();
  for (std::int32_t a = 0; a < o.buffer.CBSIZE; ++a)
    if (o.buffer.RBUFFER(a) != kBlank) __builtin_trap();
}

// Each segment in file order, byte by byte, less the negative offset; bytes
// outside the buffer as it ended up are left out. False when the model
// would take too long or when the buffer may have been refused growth
// (then a later segment can grow it past bytes an earlier one left out).
bool ModelBuffer(const LoadOutcome& o, const ks::ElfImage& image, std::vector<std::uint8_t>& want,
                 bool& left_out) {
  const std::uint64_t shift = o.options.NegativeOffsetOn ? o.options.NegativeOffset : 0;
  const auto size = static_cast<std::uint64_t>(o.buffer.CBSIZE);
  std::uint64_t work = 0;
  for (const ks::ElfSegment& s : image.segments) {
    const std::uint64_t end = s.address + (s.size - 1);  // checked not to wrap
    if (s.address < shift || end - shift >= size) left_out = true;
    if (end >= shift && end - shift >= ks::fuzz::kBufferLimit - ks::kGrowthStep &&
        s.address < shift + ks::kLoadAddressLimit)
      return false;
    work += std::min<std::uint64_t>(s.size, size);
  }
  if (work > kModelWork) return false;
  want.assign(size, kBlank);
  if (o.options.EraseBeforeLoad)
    std::fill_n(want.begin(), std::min<std::uint64_t>(size, ks::fuzz::kStartSize),
                o.options.EraseValue);
  for (const ks::ElfSegment& s : image.segments) {
    const std::uint64_t first = std::max(s.address, shift);
    const std::uint64_t last = std::min(s.address + (s.size - 1), shift + size - 1);
    for (std::uint64_t a = first; a <= last && first <= last; ++a)
      want[a - shift] = o.file[s.offset + (a - s.address)];
  }
  return true;
}

void SymbolsLieInTheLoadedBytes(const LoadOutcome& o, const ks::ElfImage& image) {
  const auto& table = o.files.state.symbols;
  if (table == nullptr || table->symbols() != image.symbols) __builtin_trap();
  if (table->size() * image.segments.size() > kModelWork) return;
  for (const ks::ElfSymbol& s : table->symbols()) {
    const auto holds = [&](const ks::ElfSegment& g) { return s.address - g.address < g.size; };
    if (s.name.empty() || std::none_of(image.segments.begin(), image.segments.end(), holds))
      __builtin_trap();
    const ks::ElfSymbol* at = table->At(s.address);
    const auto found = table->Find(s.name);
    if (at == nullptr || at->address > s.address || !found || *found > s.address) __builtin_trap();
  }
}

void CheckElfLoad(const LoadOutcome& o) {
  if (o.result == ks::kTransferFailed) return FailedLoadLeftTheBuffer(o);
  ks::ElfImage image;
  std::string error;
  if (!ks::ReadElfImage(std::span(o.file, o.file_size), image, error)) __builtin_trap();
  SymbolsLieInTheLoadedBytes(o, image);
  if (o.result != ks::kTransferDone) return;  // cancelled part way
  std::vector<std::uint8_t> want;
  bool left_out = false;
  if (!ModelBuffer(o, image, want, left_out)) return;
  if (o.files.state.incomplete != left_out) __builtin_trap();
  for (std::size_t a = 0; a < want.size(); ++a)
    if (o.buffer.RBUFFER(static_cast<std::int32_t>(a)) != want[a]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ks::fuzz::LoadOnce(data, size, ks::kFormatElf, &CheckElfLoad);
  return 0;
}
