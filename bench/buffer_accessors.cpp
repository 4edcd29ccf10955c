// Filling and summing a 16 MiB buffer through the accessor slots, against a
// plain memset / std::accumulate over the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "buffer/buffer_state.hpp"

namespace {

// 16 MiB less 16 bytes (0x1000000 - 0x10 = 16777200). It is even, so the word loops below end on a
// whole word at kSize - 2.
constexpr std::int32_t kSize = 0xFFFFF0;

// Members are built in declaration order, so the sinks, the halt handler and texts exist before
// buf takes references to them. Any halt aborts the run.
struct Fixture {
  ks::NullLogSink log;
  ks::NullMessageSink messages;
  struct : ks::HaltHandler {
    void Halt(const std::string&) override { std::abort(); }
  } halt;
  ks::TextService texts;
  ks::BufferState buf{halt, log, messages, texts};
  Fixture() { buf.SETBUFFSIZE(kSize); }
};

void BM_SlotsFillAndSum(benchmark::State& state) {
  Fixture f;
  std::uint8_t v = 0;
  for (auto _ : state) {
    // A new value each pass, wrapping after 255, so no pass rewrites the bytes the last one left.
    ++v;
    for (std::int32_t a = 0; a < kSize; ++a) f.buf.WBUFFER(a, v);
    // At most 255 × 16777200 = 4278186000, which still fits in 32 bits.
    std::uint32_t sum = 0;
    for (std::int32_t a = 0; a < kSize; ++a) sum += f.buf.RBUFFER(a);
    benchmark::DoNotOptimize(sum);
  }
  // Each byte is written once and read once per pass. The other benchmarks count the same, so
  // their rates compare directly.
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}
BENCHMARK(BM_SlotsFillAndSum)->Unit(benchmark::kMillisecond);

void BM_SlotsWordFillAndSum(benchmark::State& state) {
  Fixture f;
  std::uint16_t v = 0;
  for (auto _ : state) {
    ++v;
    for (std::int32_t a = 0; a < kSize; a += 2) f.buf.WBUFFERW(a, v);
    std::uint32_t sum = 0;
    // Words go up to 65535, so this sum can wrap modulo 2^32; it only feeds DoNotOptimize.
    for (std::int32_t a = 0; a < kSize; a += 2) sum += f.buf.RBUFFERW(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}
BENCHMARK(BM_SlotsWordFillAndSum)->Unit(benchmark::kMillisecond);

// The same through the block functions of the byte slots, in 4 KiB runs (a
// loader hands over a record's bytes, a download a packet's).
void BM_SlotBlocksFillAndSum(benchmark::State& state) {
  Fixture f;
  constexpr std::int32_t kRun = 4096;
  std::vector<std::uint8_t> run(kRun);
  std::uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    std::fill(run.begin(), run.end(), v);
    // 16777200 bytes is 4095 full runs of 4096 plus one of 4080, so std::min shortens the last
    // run.
    for (std::int32_t a = 0; a < kSize; a += kRun)
      f.buf.WBUFFERBLOCK(a, run.data(), std::min(kRun, kSize - a));
    std::uint32_t sum = 0;
    for (std::int32_t a = 0; a < kSize; a += kRun) {
      const std::int32_t n = std::min(kRun, kSize - a);
      f.buf.RBUFFERBLOCK(a, run.data(), n);
      // Only the first n bytes are fresh on the last run; the rest of run still holds earlier
      // data.
      sum = std::accumulate(run.begin(), run.begin() + n, sum);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}
BENCHMARK(BM_SlotBlocksFillAndSum)->Unit(benchmark::kMillisecond);

void BM_PlainMemsetAndAccumulate(benchmark::State& state) {
  std::vector<std::uint8_t> data(kSize, 0xFF);
  std::uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    std::memset(data.data(), v, data.size());
    // Makes the memset count as observed, so it is neither dropped nor merged into the sum.
    benchmark::ClobberMemory();
    std::uint32_t sum = std::accumulate(data.begin(), data.end(), std::uint32_t{0});
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}
BENCHMARK(BM_PlainMemsetAndAccumulate)->Unit(benchmark::kMillisecond);

}  // namespace
