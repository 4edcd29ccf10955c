// The buffer tools over the largest buffer (16 MiB less 16 bytes): the six
// checksums in one pass, a search for a 4-byte pattern that is not there
// (looking at the windows every 8192 positions), and fill, copy and move of
// the whole buffer. The peer of each is the plain memory operation on a
// vector of the same size (memset, memmove, a byte sum, std::search).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "buffer/block_ops.hpp"
#include "buffer/checksums.hpp"
#include "buffer/search.hpp"
#include "support/recording_dialogs.hpp"

namespace {

// 16 MiB less 16 bytes; 16777200 divides by 2 and by 3, so word fills and the 3-byte pattern fit
// whole.
constexpr std::int32_t kSize = 0xFFFFF0;

struct Fixture {
  ks::NullLogSink log;
  ks::NullMessageSink messages;
  struct : ks::HaltHandler {
    void Halt(const std::string&) override { std::abort(); }
  } halt;
  ks::TextService texts;
  ks::test::RecordingDialogs dialogs;
  ks::BufferState buf{halt, log, messages, texts};
  explicit Fixture(std::uint8_t view = ks::kViewX8) {
    buf.SETBUFFSIZE(kSize);
    // Random bytes without 0xA5, so the searched pattern never matches.
    std::mt19937 gen(1);
    std::vector<std::uint8_t> bytes(kSize);
    for (auto& b : bytes) {
      b = static_cast<std::uint8_t>(gen());
      // With no 0xA5 byte anywhere, neither four 0xA5 bytes nor two 0xA5A5 words can match.
      if (b == 0xA5) b = 0x5A;
    }
    buf.WBUFFERBLOCK(0, bytes.data(), kSize);
    // BSIZE counts elements of the current view, so the 16-bit view has kSize / 2 = 8388600 words
    // over the same bytes.
    buf.CURRVIEW = view;
    buf.BSIZE = view == ks::kViewX16 ? kSize / 2 : kSize;
  }
};

void BM_SixChecksums(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(ks::ComputeChecksums(f.buf, 0, kSize - 1));
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_SixChecksums)->Unit(benchmark::kMillisecond);

void BM_PeerByteSum(benchmark::State& state) {
  std::vector<std::uint8_t> v(kSize, 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(std::accumulate(v.begin(), v.end(), std::uint32_t{0}));
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_PeerByteSum)->Unit(benchmark::kMillisecond);

// Windows that only count the looks the loop takes at them.
class CountingWindows final : public ks::SearchWindows {
 public:
  std::int64_t pumps = 0;
  bool RunParamDialog(ks::SearchParamModel&) override { return false; }
  bool OpenSearchWindow() override { return true; }
  void CloseSearchWindow() override {}
  void SearchCounter(std::string_view) override {}
  // Counted per call; SearchAbsent divides the total by the iteration count.
  void Pump() override { ++pumps; }
  // No cancel is ever reported, and no dialog is shown, so nothing from the windows ends a search
  // early.
  bool TakeSearchCancel() override { return false; }
  ks::PromptAnswer ReplacePrompt(bool) override { return ks::PromptAnswer::Escape; }
  void OpenReplaceAllWindow() override {}
  void CloseReplaceAllWindow() override {}
  bool TakeReplaceAllCancel() override { return false; }
};

void SearchAbsent(benchmark::State& state, std::uint8_t view, bool backward) {
  Fixture f(view);
  CountingWindows windows;
  ks::SearchAndReplace search(f.buf, windows, f.dialogs, f.texts);
  // Range and start position are given in elements of the view, not in bytes.
  const std::int32_t elements = f.buf.BSIZE;
  const std::initializer_list<std::uint16_t> bytes = {0xA5, 0xA5, 0xA5, 0xA5};
  const std::initializer_list<std::uint16_t> words = {0xA5A5, 0xA5A5};
  // Each item lands at index Count, which then goes up. The result is four 0xA5 bytes or two
  // 0xA5A5 words, four bytes of pattern either way.
  for (auto w : view == ks::kViewX16 ? words : bytes)
    search.params.SearchPattern.Words[search.params.SearchPattern.Count++] = w;
  search.params.RangeStart = 0;
  search.params.RangeEnd = elements - 1;
  search.params.Backward = backward;
  for (auto _ : state) {
    // Reset before every call, so each FINDNEXT is a new search from the first element (forward)
    // or the last (backward).
    search.params.Finished = false;
    search.params.Position = backward ? elements - 1 : 0;
    // Anything but kSearchExhausted means a match, which the fixture rules out; the run is then
    // marked failed.
    if (search.FINDNEXT() != ks::kSearchExhausted) state.SkipWithError("found a match");
  }
  // Average looks at the windows per full search.
  state.counters["pumps"] =
      static_cast<double>(windows.pumps) / static_cast<double>(state.iterations());
  // Both views cover the same kSize bytes, so throughput is counted in bytes.
  state.SetBytesProcessed(state.iterations() * kSize);
}
void BM_SearchAbsent4Bytes(benchmark::State& state) {
  SearchAbsent(state, ks::kViewX8, false);
}
void BM_SearchAbsent4BytesBackward(benchmark::State& state) {
  SearchAbsent(state, ks::kViewX8, true);
}
void BM_SearchAbsent2WordsX16(benchmark::State& state) {
  SearchAbsent(state, ks::kViewX16, false);
}
BENCHMARK(BM_SearchAbsent4Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAbsent4BytesBackward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAbsent2WordsX16)->Unit(benchmark::kMillisecond);

void BM_PeerStdSearch(benchmark::State& state) {
  std::vector<std::uint8_t> v(kSize, 1);
  const std::uint8_t pat[] = {0xA5, 0xA5, 0xA5, 0xA5};
  // A vector of ones holds no match, so std::search scans to the end, like the searches above.
  for (auto _ : state) benchmark::DoNotOptimize(std::search(v.begin(), v.end(), pat, pat + 4));
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_PeerStdSearch)->Unit(benchmark::kMillisecond);

void BM_FillBlock3BytePattern(benchmark::State& state) {
  Fixture f;
  ks::BlockOperations ops(f.buf, f.dialogs, f.messages, f.texts);
  ks::TWordPoleData p;
  // The bytes 1, 2, 3 repeated; kSize = 3 × 5592400.
  p.Count = 3;
  p.Words[0] = 1;
  p.Words[1] = 2;
  p.Words[2] = 3;
  for (auto _ : state) ops.FillBlock(0, kSize - 1, p);
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_FillBlock3BytePattern)->Unit(benchmark::kMillisecond);

void BM_FillBlockWordsX16(benchmark::State& state) {
  Fixture f(ks::kViewX16);
  ks::BlockOperations ops(f.buf, f.dialogs, f.messages, f.texts);
  ks::TWordPoleData p;
  p.Count = 1;
  p.Words[0] = 0x4142;
  // In the 16-bit view the end address is in words: kSize / 2 - 1 = 8388599.
  for (auto _ : state) ops.FillBlock(0, kSize / 2 - 1, p);
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_FillBlockWordsX16)->Unit(benchmark::kMillisecond);

void BM_PeerMemset(benchmark::State& state) {
  std::vector<std::uint8_t> v(kSize);
  std::uint8_t b = 0;
  for (auto _ : state) {
    // ++b changes the value each pass, and ClobberMemory keeps the store from being treated as
    // dead.
    std::memset(v.data(), ++b, v.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_PeerMemset)->Unit(benchmark::kMillisecond);

// The whole buffer less one byte, overlapping by one: up and down in turn.
void BM_CopyBlockOverlapping(benchmark::State& state) {
  Fixture f;
  ks::BlockOperations ops(f.buf, f.dialogs, f.messages, f.texts);
  bool up = true;
  for (auto _ : state) {
    // Source 0..kSize-2 with destination 1 shifts kSize - 1 bytes up by one, so source and
    // destination share all but one byte. The next pass shifts them back down.
    if (up)
      ops.BlockMove(0, kSize - 2, 1, false);
    else
      ops.BlockMove(1, kSize - 1, 0, false);
    up = !up;
  }
  state.SetBytesProcessed(state.iterations() * (kSize - 1));
}
BENCHMARK(BM_CopyBlockOverlapping)->Unit(benchmark::kMillisecond);

void BM_MoveBlockOverlapping(benchmark::State& state) {
  Fixture f;
  ks::BlockOperations ops(f.buf, f.dialogs, f.messages, f.texts);
  bool up = true;
  for (auto _ : state) {
    if (up)
      ops.BlockMove(0, kSize - 4097, 4096, true);
    else
      ops.BlockMove(4096, kSize - 1, 0, true);
    up = !up;
  }
  state.SetBytesProcessed(state.iterations() * (kSize - 4096));
}
BENCHMARK(BM_MoveBlockOverlapping)->Unit(benchmark::kMillisecond);

void BM_PeerMemmove(benchmark::State& state) {
  std::vector<std::uint8_t> v(kSize, 1);
  bool up = true;
  for (auto _ : state) {
    if (up)
      std::memmove(v.data() + 1, v.data(), kSize - 1);
    else
      std::memmove(v.data(), v.data() + 1, kSize - 1);
    up = !up;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kSize - 1));
}
BENCHMARK(BM_PeerMemmove)->Unit(benchmark::kMillisecond);

}  // namespace
