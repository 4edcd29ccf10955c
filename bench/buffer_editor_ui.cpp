// The buffer editor's grid over a 16 MiB buffer: painting one page (the
// viewport rendered into an image of its size and the backing store's
// format) at the first and at the last page, in 8-bit and 16-bit
// presentation; and PageDown held from the first to the last page, each
// key press followed by the repaint it causes (pages per second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include "buffer/buffer_editor.hpp"
#include "buffer/buffer_state.hpp"
#include "buffer/ui/hex_grid_view.hpp"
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
  for (auto _ : state) {
    if (e.model->TopRow() == e.model->MaxTopRow()) {
      state.PauseTiming();
      e.model->GoToAddress(0);
      e.view->Refresh();
      state.ResumeTiming();
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(e.view.get(), &key);
    vp->render(&image);
    ++pages;
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageDownHeld)->Arg(8)->Arg(16)->ArgName("bits")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
