// The cost of one PortIn / PortOut through the slots: on the virtual LPT bus
// (bare port, and with a TORVAN-B unit stepping on every access), against
// the inert binding in the same run; on ppdev when the machine has a port.
#include <benchmark/benchmark.h>

#include <memory>

#include "emu/torvan_b_unit.hpp"
#include "emu/virtual_lpt_bus.hpp"
#include "hw/port_io.hpp"
#include "platform/ppdev_port_driver.hpp"

namespace {

struct VirtualRig {
  ks::FakeClock clock;
  ks::emu::VirtualLptBus bus{clock};
  ks::emu::VirtualPortDriver driver{bus};
  ks::PortIo io;
  explicit VirtualRig(bool with_unit) {
    ks::emu::VirtualLptPort& port = bus.AddPort(0x378, ks::emu::PortKind::kEcp);
    bus.AddPort(0x278, ks::emu::PortKind::kEcp);
    if (with_unit) port.Attach(1, std::make_unique<ks::emu::TorvanBUnit>(1, 524288, clock));
    driver.BindSlots(io);
  }
};

void BM_InertPortIn(benchmark::State& state) {
  ks::PortIo io;
  for (auto _ : state) benchmark::DoNotOptimize(io.PortIn(0x379));
}
BENCHMARK(BM_InertPortIn);

void BM_VirtualPortIn(benchmark::State& state) {
  VirtualRig rig(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(rig.io.PortIn(0x379));
}
BENCHMARK(BM_VirtualPortIn)->Arg(0)->Arg(1)->ArgName("unit");

void BM_VirtualPortOut(benchmark::State& state) {
  VirtualRig rig(state.range(0) != 0);
  std::uint8_t v = 0;
  for (auto _ : state) rig.io.PortOut(0x378, v++);
}
BENCHMARK(BM_VirtualPortOut)->Arg(0)->Arg(1)->ArgName("unit");

// Alternating between two ports defeats the bus's last-port cache.
void BM_VirtualPortInTwoPorts(benchmark::State& state) {
  VirtualRig rig(false);
  std::uint16_t a = 0x379;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.io.PortIn(a));
    a ^= 0x378 ^ 0x278;
  }
}
BENCHMARK(BM_VirtualPortInTwoPorts);

void BM_PpdevPortIn(benchmark::State& state) {
  if (!ks::PpdevPortDriver::Available()) {
    state.SkipWithError("no parallel port (/dev/parport*) on this machine");
    return;
  }
  ks::PpdevPortDriver driver;
  ks::PortIo io;
  driver.BindSlots(io);
  const std::uint16_t base = driver.GetParallelBaseAddress(1);
  driver.AcquireLPTport(1);
  for (auto _ : state) benchmark::DoNotOptimize(io.PortIn(static_cast<std::uint16_t>(base + 1)));
  driver.ReleaseLPTport(1);
}
BENCHMARK(BM_PpdevPortIn);

}  // namespace
