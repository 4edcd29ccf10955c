// The buffer editor's grid over a 16 MiB buffer: painting one page (the
// viewport rendered into an image of its size and the backing store's
// format) at the first and at the last page, in 8-bit and 16-bit
// presentation; and PageDown held from the first to the last page, each
// key press followed by the repaint it causes (pages per second). And a
// search for a pattern that is not there through the search window (its
// counter and the event loop at every look the search takes), against the
// checksum pass over the same buffer: the window should cost the search
// next to nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "buffer/buffer_editor.hpp"
#include "buffer/buffer_state.hpp"
#include "buffer/checksums.hpp"
#include "buffer/search.hpp"
#include "buffer/ui/hex_grid_view.hpp"
#include "buffer/ui/search_dialogs.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

namespace {

struct Editor {
  ks::test::RecordingHalt halt;
  ks::test::RecordingLog log;
  ks::test::RecordingMessages messages;
  ks::TextService texts;
  ks::BufferState buf{halt, log, messages, texts};
  std::unique_ptr<ks::BufferGridCells> cells;
  std::unique_ptr<ks::HexGridModel> model;
  std::unique_ptr<ks::ui::HexGridView> view;
  bool ok = false;

  explicit Editor(ks::TSirkaSlova width) {
    buf.SETBUFFSIZE(ks::kMaxBufferSize & ~15);  // the largest buffer: 16 MiB - 16
    buf.RANDBUFFER();
    cells = std::make_unique<ks::BufferGridCells>(buf, width);
    model = std::make_unique<ks::HexGridModel>(*cells);
    const std::int32_t n = width == ks::TSirkaSlova::_8bitov ? buf.CBSIZE : buf.CBSIZE / 2;
    ok = model->Prepare(width, n);
    model->SetRanges(0, n / 2, 0x100, 0x1FFF);
    view = std::make_unique<ks::ui::HexGridView>(*model, *cells);
    view->resize(view->sizeHint());
    view->show();
    QCoreApplication::processEvents();
  }
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ks::TSirkaSlova Width(std::int64_t arg) {
  return arg == 16 ? ks::TSirkaSlova::_16bitov : ks::TSirkaSlova::_8bitov;
}

// Arguments: presentation (8 or 16), page (0 first, 1 last).
void BM_PaintPage(benchmark::State& state) {
  Editor e(Width(state.range(0)));
  if (!e.ok) return state.SkipWithError("no buffer");
  if (state.range(1) == 1) e.model->GoToAddress(e.model->Elements() - 1);
  e.view->Refresh();
  QWidget* vp = e.view->viewport();
  QImage image(vp->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) vp->render(&image);
  state.counters["top_row"] = e.model->TopRow();
  state.counters["rows"] = e.model->Rows();
}
BENCHMARK(BM_PaintPage)
    ->ArgsProduct({{8, 16}, {0, 1}})
    ->ArgNames({"bits", "last"})
    ->Unit(benchmark::kMicrosecond);

// PageDown held: one key press and one repaint per page, from the first
// page until the last; the run starts over at the top when it gets there.
void BM_PageDownHeld(benchmark::State& state) {
  Editor e(Width(state.range(0)));
  if (!e.ok) return state.SkipWithError("no buffer");
  QWidget* vp = e.view->viewport();
  QImage image(vp->size(), QImage::Format_ARGB32_Premultiplied);
  std::int64_t pages = 0;
  // The slowest single page decides whether holding the key ever stutters;
  // its processor time shows the work, its wall time also what the machine
  // took from us meanwhile.
  double slowest_s = 0, slowest_cpu_s = 0;
  for (auto _ : state) {
    if (e.model->TopRow() == e.model->MaxTopRow()) {
      state.PauseTiming();
      e.model->GoToAddress(0);
      e.view->Refresh();
      state.ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(e.view.get(), &key);
    vp->render(&image);
    slowest_cpu_s = std::max(slowest_cpu_s, ThreadCpuSeconds() - c0);
    slowest_s = std::max(
        slowest_s, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    ++pages;
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["slowest_page_ms"] = slowest_s * 1e3;
  state.counters["slowest_page_cpu_ms"] = slowest_cpu_s * 1e3;
}
BENCHMARK(BM_PageDownHeld)->Arg(8)->Arg(16)->ArgName("bits")->Unit(benchmark::kMicrosecond);

// The largest buffer without the byte 0xA5, so a search for it runs to the end.
struct SearchBuffer {
  ks::test::RecordingHalt halt;
  ks::test::RecordingLog log;
  ks::test::RecordingMessages messages;
  ks::TextService texts;
  ks::test::RecordingDialogs dialogs;
  ks::BufferState buf{halt, log, messages, texts};
  SearchBuffer() {
    buf.SETBUFFSIZE(ks::kMaxBufferSize & ~15);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(buf.CBSIZE));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
      if (bytes[i] == 0xA5) bytes[i] = 0x5A;
    }
    buf.WBUFFERBLOCK(0, bytes.data(), buf.CBSIZE);
  }
};

void BM_ChecksumPass(benchmark::State& state) {
  SearchBuffer b;
  for (auto _ : state) benchmark::DoNotOptimize(ks::ComputeChecksums(b.buf, 0, b.buf.CBSIZE - 1));
  state.SetBytesProcessed(state.iterations() * b.buf.CBSIZE);
}
BENCHMARK(BM_ChecksumPass)->Unit(benchmark::kMillisecond);

void BM_SearchInTheWindow(benchmark::State& state) {
  SearchBuffer b;
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  ks::ui::QtSearchWindows windows(b.texts, &owner);
  ks::SearchAndReplace search(b.buf, windows, b.dialogs, b.texts);
  for (int i = 0; i < 4; ++i) search.params.SearchPattern.Words[i] = 0xA5;
  search.params.SearchPattern.Count = 4;
  search.params.RangeStart = 0;
  search.params.RangeEnd = b.buf.CBSIZE - 1;
  for (auto _ : state) {
    search.params.Finished = false;
    search.params.Position = 0;
    if (search.FINDNEXT() != ks::kSearchExhausted) state.SkipWithError("found a match");
  }
  state.SetBytesProcessed(state.iterations() * b.buf.CBSIZE);
}
BENCHMARK(BM_SearchInTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
