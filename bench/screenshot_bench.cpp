// Screenshots as the headless "shot" and the window's F12 make them: the screen rendered to
// palette indices and written as a PNG file, on a 320×200 256-colour and a 640×480 16-colour
// picture of the demo disk. One iteration: one screenshot.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "host/common/png_writer.h"
#include "pictures/full_screen_pcx.h"
#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"

namespace {

void Screenshot(benchmark::State& state, const char* file) {
  if (!bench::MountDemoFiles(state, {file})) return;
  platform::ResetMachine(platform::MachineConfig{});
  pictures::ShowFullScreenPcx(file);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("diskmag-screenshot-bench-" + std::to_string(::getpid()) + ".png");
  for (auto _ : state) {
    platform::IndexedFrame frame;
    platform::RenderFrame(frame);
    if (!host::WritePng(path, frame)) state.SkipWithError("the PNG could not be written");
  }
  std::filesystem::remove(path);
}

void BM_Screenshot320x200x256(benchmark::State& state) { Screenshot(state, "PLASMA.PCX"); }
DISKMAG_BENCHMARK(BM_Screenshot320x200x256)->Unit(benchmark::kMicrosecond);

void BM_Screenshot640x480x16(benchmark::State& state) { Screenshot(state, "FRAKTAL.PCX"); }
DISKMAG_BENCHMARK(BM_Screenshot640x480x16)->Unit(benchmark::kMicrosecond);

}  // namespace
