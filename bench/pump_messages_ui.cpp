// PumpMessages and PollCancel as loaders call them (once per record or line),
// with the pump bound to QCoreApplication::processEvents and the system clock
// as in the program and no events pending; against processing events on every
// sixth call (no clock), on every call, and against an unbound pump.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/system_clock.hpp"
#include "shell/progress_state.hpp"
#include "shell/ui/main_window.hpp"

namespace {

struct NoBoxes final : ks::BoxRunner {
  int MessageBox(ks::BoxIcon, std::string_view, std::string_view, ks::BoxButtons) override {
    return ks::kIdOk;
  }
};

void ProcessEvents(void*) {
  QCoreApplication::processEvents();
}

struct Setup {
  ks::TextService texts;
  NoBoxes boxes;
  ks::SystemClock clock;
  ks::Pump pump{&ProcessEvents, nullptr};
  ks::ProgressCore core{texts, pump, boxes, clock};
  ks::ProgressService& service = core;  // called through the interface, as loaders do
};

void BM_PumpMessages(benchmark::State& state) {
  Setup s;
  for (auto _ : state) s.service.PumpMessages();
}
BENCHMARK(BM_PumpMessages);

void BM_PollCancel(benchmark::State& state) {
  Setup s;
  for (auto _ : state) benchmark::DoNotOptimize(s.service.PollCancel());
}
BENCHMARK(BM_PollCancel);

void BM_PumpMessagesEverySixthCall(benchmark::State& state) {
  ks::TextService texts;
  NoBoxes boxes;
  ks::Pump pump{&ProcessEvents, nullptr};
  ks::ProgressCore core{texts, pump, boxes};  // no clock: no throttling
  ks::ProgressService& service = core;
  for (auto _ : state) service.PumpMessages();
}
BENCHMARK(BM_PumpMessagesEverySixthCall);

void BM_ProcessEventsEveryCall(benchmark::State& state) {
  for (auto _ : state) QCoreApplication::processEvents();
}
BENCHMARK(BM_ProcessEventsEveryCall);

void BM_PumpMessagesUnbound(benchmark::State& state) {
  ks::TextService texts;
  NoBoxes boxes;
  ks::Pump none;
  ks::ProgressCore core{texts, none, boxes};
  ks::ProgressService& service = core;
  for (auto _ : state) service.PumpMessages();
}
BENCHMARK(BM_PumpMessagesUnbound);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ks::ui::MainWindow window;  // a realistic widget tree, shown
  window.show();
  QCoreApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
