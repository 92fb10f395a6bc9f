// The machine core's hot paths: one platform call, a port access, and a machine second of timer
// interrupts at the music's rate whose handler makes the music's port traffic (DSP status polls
// and writes, the end of interrupt), with the foreground waiting meanwhile.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/machine_reset.h"

namespace {

void BM_PlatformCall(benchmark::State& state) {
  platform::ResetMachine({});
  for (auto _ : state) platform::PlatformCall();
}
DISKMAG_BENCHMARK(BM_PlatformCall);

void BM_PortIn(benchmark::State& state) {
  platform::ResetMachine({});
  for (auto _ : state) benchmark::DoNotOptimize(platform::PortIn(0x21));
}
DISKMAG_BENCHMARK(BM_PortIn);

// The music handler's traffic without its mixing: two DSP writes each after a status poll
// until ready, and the end of interrupt.
void DspTrafficHandler() {
  for (std::uint8_t value : {std::uint8_t(0x10), std::uint8_t(0x80)}) {
    while (platform::PortIn(0x22C) & 0x80) {
    }
    platform::PortOut(0x22C, value);
  }
  platform::PortOut(0x20, 0x20);
}

void BM_MachineSecondOfSampleInterrupts(benchmark::State& state) {
  std::uint64_t samples = 0;
  for (auto _ : state) {
    platform::ResetMachine({});
    platform::SetIntVec(8, DspTrafficHandler);
    platform::PortOut(0x43, 0x36);
    platform::PortOut(0x40, 149);
    platform::PortOut(0x40, 0);
    const std::uint64_t before = platform::DeliveredTimerInterrupts();
    platform::WaitTicks(platform::kPitHz);
    samples += platform::DeliveredTimerInterrupts() - before;
  }
  state.SetItemsProcessed(std::int64_t(samples));
}
DISKMAG_BENCHMARK(BM_MachineSecondOfSampleInterrupts)->Unit(benchmark::kMillisecond);

// A foreground polling for keys for a machine second while the BIOS clock ticks.
void BM_IdleKeyPolling(benchmark::State& state) {
  for (auto _ : state) {
    platform::ResetMachine({});
    while (platform::Now() < platform::kPitHz) benchmark::DoNotOptimize(platform::KeyPressed());
  }
}
DISKMAG_BENCHMARK(BM_IdleKeyPolling)->Unit(benchmark::kMicrosecond);

}  // namespace
