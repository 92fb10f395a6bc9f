// The shell's start-up on the built-in demo disk up to its first complete menu frame, on the
// virtual clock of the headless front end: machine reset, catalogue, graphics start, menu
// background, list and highlight bar, and the frame rendered for the screenshot. The machine
// time of the first complete frame is found once (the earliest millisecond whose screenshot
// equals the menu as it stands two seconds later); one iteration runs the shell up to it.

#include <benchmark/benchmark.h>

#include <string>

#include "app/demo_disk_source.h"
#include "bench_support.h"
#include "host/front_end.h"
#include "platform/video/video.h"
#include "shell/menu_screen.h"

namespace {

// The screenshot `ms` milliseconds after the start; the run then ends as a window close does.
platform::Frame MenuAt(int ms) {
  platform::Frame shot;
  host::RunOptions options;
  options.scriptText = "wait " + std::to_string(ms) + "ms\nshot menu.png\nwait 1ms\nclose\n";
  options.onShot = [&shot](const std::string&, const platform::IndexedFrame& frame) {
    shot = platform::RgbFrame(frame);
  };
  host::RunHeadless(options, shell::RunShell);
  return shot;
}

bool SameFrame(const platform::Frame& a, const platform::Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

int FirstCompleteMenuMs() {
  const platform::Frame complete = MenuAt(2000);
  int early = 0, late = 2000;  // the menu is not complete at `early`, complete at `late`
  while (late - early > 1) {
    const int middle = (early + late) / 2;
    (SameFrame(MenuAt(middle), complete) ? late : early) = middle;
  }
  return late;
}

void BM_ShellStartToMenu(benchmark::State& state) {
  if (!app::MountBuiltInDemoDisk()) return state.SkipWithError("no built-in demo disk");
  const int ms = FirstCompleteMenuMs();
  for (auto _ : state) benchmark::DoNotOptimize(MenuAt(ms).pixels.data());
  state.counters["menuMs"] = ms;
}
DISKMAG_BENCHMARK(BM_ShellStartToMenu)->Unit(benchmark::kMillisecond);

}  // namespace
