// The picture displays on the demo disk's pictures, each call as the shell makes it, from the
// file to the finished picture in video memory: the full-screen display on a 640×480 16-colour
// and a 320×200 256-colour picture, the PCX viewer on each of its five display paths, and the
// ILBM viewer after its mode set. One iteration: one call.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "pictures/full_screen_pcx.h"
#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_viewer.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"

namespace {

using platform::Adapter;

bool Boot(benchmark::State& state, const char* file, Adapter adapter = Adapter::Vga) {
  if (!bench::MountDemoFiles(state, {file})) return false;
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
  return true;
}

void FullScreen(benchmark::State& state, const char* file) {
  if (!Boot(state, file)) return;
  for (auto _ : state) pictures::ShowFullScreenPcx(file);
}

// 640×480, 16 colours, four planes.
void BM_FullScreenPcx640x480x16(benchmark::State& state) { FullScreen(state, "FRAKTAL.PCX"); }
DISKMAG_BENCHMARK(BM_FullScreenPcx640x480x16)->Unit(benchmark::kMicrosecond);

// The menu background, shown at every return to the menu.
void BM_FullScreenPcxMenu(benchmark::State& state) { FullScreen(state, "bestmenu.pcx"); }
DISKMAG_BENCHMARK(BM_FullScreenPcxMenu)->Unit(benchmark::kMicrosecond);

// 320×200, 256 colours.
void BM_FullScreenPcx320x200x256(benchmark::State& state) { FullScreen(state, "PLASMA.PCX"); }
DISKMAG_BENCHMARK(BM_FullScreenPcx320x200x256)->Unit(benchmark::kMicrosecond);

// The PCX viewer with the key it waits for already typed.
void Viewer(benchmark::State& state, const char* file, Adapter adapter) {
  if (!Boot(state, file, adapter)) return;
  for (auto _ : state) {
    platform::PushKey(' ', 0x39);
    pictures::ShowPcx(file);
  }
}

void BM_ShowPcxVga256(benchmark::State& state) { Viewer(state, "KUGELN.PCX", Adapter::Vga); }
void BM_ShowPcxVga16(benchmark::State& state) { Viewer(state, "LANDSCH.PCX", Adapter::Vga); }
void BM_ShowPcxEga16(benchmark::State& state) { Viewer(state, "LANDSCH.PCX", Adapter::Ega); }
void BM_ShowPcxHercules256(benchmark::State& state) {
  Viewer(state, "KUGELN.PCX", Adapter::Hercules);
}
void BM_ShowPcxHercules16(benchmark::State& state) {
  Viewer(state, "LANDSCH.PCX", Adapter::Hercules);
}
DISKMAG_BENCHMARK(BM_ShowPcxVga256)->Unit(benchmark::kMicrosecond);
DISKMAG_BENCHMARK(BM_ShowPcxVga16)->Unit(benchmark::kMicrosecond);
DISKMAG_BENCHMARK(BM_ShowPcxEga16)->Unit(benchmark::kMicrosecond);
DISKMAG_BENCHMARK(BM_ShowPcxHercules256)->Unit(benchmark::kMicrosecond);
DISKMAG_BENCHMARK(BM_ShowPcxHercules16)->Unit(benchmark::kMicrosecond);

// 320×200, 8 planes, after the mode set the launch makes.
void BM_ShowIlbm(benchmark::State& state) {
  if (!Boot(state, "ABEND.LBM")) return;
  for (auto _ : state) {
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::Intr(0x10, regs);
    pictures::ShowIlbm("ABEND.LBM", true, true);
  }
}
DISKMAG_BENCHMARK(BM_ShowIlbm)->Unit(benchmark::kMicrosecond);

}  // namespace
