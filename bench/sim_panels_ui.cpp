// Repainting the main window's logical simulator panel area (the scroll
// area's viewport with its panels, rendered into an image of the same size
// and format as the window's backing store), and a whole
// RefreshSimPanels as the main window does it after every command (records
// written into the panels, arranged, repainted). Against the same area with
// no simulator configured.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>

#include "shell/ui/main_window.hpp"
#include "sim/slot_assignment.hpp"
#include "sim/ui/sim_panels.hpp"

namespace {

ks::ui::MainWindow* window = nullptr;

// 0: nothing configured; 1: two word simulators ("2x Word"); 2: four byte
// simulators ("4x Byte").
ks::SimulatorState Setup(int kind) {
  ks::SimulatorState s;
  if (kind == 0) return s;
  for (int u = 1; u <= 4; ++u) {
    s.FSim[u].Present = true;
    s.FSim[u].Port.Name = u <= 2 ? "LPT1" : "LPT2";
  }
  if (kind == 1) {
    for (int n = 1; n <= 2; ++n) {
      s.LSim[n].Width = ks::slovo;
      s.LSim[n].Slots[1] = static_cast<std::uint8_t>(2 * n - 1);
      s.LSim[n].Slots[2] = static_cast<std::uint8_t>(2 * n);
    }
  } else {
    for (int n = 1; n <= 4; ++n) s.LSim[n].Slots[1] = static_cast<std::uint8_t>(n);
  }
  for (ks::logsimtype& l : s.LSim) ks::RecomputeLogical(l, s.FSim);
  s.ActiveLSim = 1;
  return s;
}

QWidget* PanelArea() {
  return window->findChild<QScrollArea*>("ScrollBox")->viewport();
}

void BM_RepaintPanelArea(benchmark::State& state) {
  window->ShowSimPanels(Setup(static_cast<int>(state.range(0))));
  QCoreApplication::processEvents();
  QWidget* area = PanelArea();
  QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) area->render(&image);
  state.counters["panels"] = static_cast<double>(
      area->findChildren<ks::ui::LogicalPanel*>(Qt::FindChildrenRecursively).size());
  state.counters["visible"] = [&] {
    int n = 0;
    for (auto* p : area->findChildren<ks::ui::LogicalPanel*>()) n += p->isVisible() ? 1 : 0;
    return n;
  }();
}
BENCHMARK(BM_RepaintPanelArea)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_RefreshSimPanels(benchmark::State& state) {
  const ks::SimulatorState sims = Setup(static_cast<int>(state.range(0)));
  QWidget* area = PanelArea();
  QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    window->ShowSimPanels(sims);
    area->render(&image);
  }
}
BENCHMARK(BM_RefreshSimPanels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ks::ui::MainWindow main_window;
  main_window.resize(900, 760);
  main_window.show();
  QCoreApplication::processEvents();
  window = &main_window;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
