// The picture displays on the demo disk's pictures, each call as the shell makes it, from the
// file to the finished picture in video memory: the full-screen display on a 640×480 16-colour
// and a 320×200 256-colour picture, the PCX viewer on each of its five display paths, and the
// ILBM viewer after its mode set. One iteration: one call. DISKMAG_BENCH_PICTURE chooses another
// picture for any of them.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "pictures/full_screen_pcx.h"
#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_viewer.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"

namespace {

using platform::Adapter;

// Mounts the benchmark's picture (see bench::MountPicture) and resets the machine; the name of
// the picture on the disk, empty when there is none.
std::string Boot(benchmark::State& state, const char* demoFile, Adapter adapter = Adapter::Vga) {
  const std::string file = bench::MountPicture(state, demoFile);
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
  return file;
}

void FullScreen(benchmark::State& state, const char* demoFile) {
  const std::string file = Boot(state, demoFile);
  if (file.empty()) return;
  for (auto _ : state) pictures::ShowFullScreenPcx(platform::String255(file));
}

// 640×480, 16 colours, four planes.
void BM_FullScreenPcx640x480x16(benchmark::State& state) { FullScreen(state, "FRAKTAL.PCX"); }
DISKMAG_BENCHMARK(BM_FullScreenPcx640x480x16)->Unit(benchmark::kMicrosecond);

// The same picture into video memory and then, as a decoder's output would be, to one byte a
// pixel (the screen's palette indices).
void BM_FullScreenPcx640x480x16ToIndices(benchmark::State& state) {
  const std::string file = Boot(state, "FRAKTAL.PCX");
  if (file.empty()) return;
  platform::IndexedFrame frame;
  for (auto _ : state) {
    pictures::ShowFullScreenPcx(platform::String255(file));
    platform::RenderFrame(frame);
  }
}
DISKMAG_BENCHMARK(BM_FullScreenPcx640x480x16ToIndices)->Unit(benchmark::kMicrosecond);

// The menu background, shown at every return to the menu.
void BM_FullScreenPcxMenu(benchmark::State& state) { FullScreen(state, "bestmenu.pcx"); }
DISKMAG_BENCHMARK(BM_FullScreenPcxMenu)->Unit(benchmark::kMicrosecond);

// 320×200, 256 colours.
void BM_FullScreenPcx320x200x256(benchmark::State& state) { FullScreen(state, "PLASMA.PCX"); }
DISKMAG_BENCHMARK(BM_FullScreenPcx320x200x256)->Unit(benchmark::kMicrosecond);

// The PCX viewer with the key it waits for already typed.
void Viewer(benchmark::State& state, const char* demoFile, Adapter adapter) {
  const std::string file = Boot(state, demoFile, adapter);
  if (file.empty()) return;
  for (auto _ : state) {
    platform::PushKey(' ', 0x39);
    pictures::ShowPcx(platform::String255(file));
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

// A header that claims 480 lines of 65,535 bytes over 2 KB of data (256 colours for the
// Hercules path, 16 for the others): the columns past the screen and the bytes past the file's
// end, which change nothing on the screen.
void BM_ShowPcxClaimingWideLines(benchmark::State& state) {
  const auto adapter = Adapter(state.range(0));
  const bool linear = adapter == Adapter::Hercules;
  bench::Bytes file(128);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = linear ? 8 : 1;
  file[10] = 0xDF, file[11] = 0x01;  // yMax 479
  file[65] = linear ? 1 : 4;
  file[66] = file[67] = 0xFF;
  for (int i = 0; i < 2048; ++i) file.push_back(std::uint8_t(i % 3 ? i : 0xC0 | i % 64));
  file.resize(file.size() + 769, 0x0C);
  platform::MountMemory({{"WIDE.PCX", file}});
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
  for (auto _ : state) {
    platform::PushKey(' ', 0x39);
    pictures::ShowPcx(platform::String255("WIDE.PCX"));
  }
}
DISKMAG_BENCHMARK(BM_ShowPcxClaimingWideLines)
    ->Arg(int(Adapter::Vga))
    ->Arg(int(Adapter::Ega))
    ->Arg(int(Adapter::Hercules))
    ->Unit(benchmark::kMicrosecond);

// 320×200, 8 planes, after the mode set the launch makes: the whole viewer, and the viewer
// without the picture (the file read, the 256 colours turned black one a retrace, the chunk
// search, the palette loaded).
void Ilbm(benchmark::State& state, pictures::IlbmParts parts) {
  const std::string file = Boot(state, "ABEND.LBM");
  if (file.empty()) return;
  for (auto _ : state) {
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::Intr(0x10, regs);
    pictures::ShowIlbm(platform::String255(file), parts);
  }
}

void BM_ShowIlbm(benchmark::State& state) { Ilbm(state, pictures::IlbmParts::PictureAndPalette); }
DISKMAG_BENCHMARK(BM_ShowIlbm)->Unit(benchmark::kMicrosecond);

void BM_IlbmWithoutPicture(benchmark::State& state) {
  Ilbm(state, pictures::IlbmParts::PaletteOnly);
}
DISKMAG_BENCHMARK(BM_IlbmWithoutPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
