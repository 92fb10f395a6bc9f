// The shell on the built-in demo disk at both paces (argument 0: period, 1: fast), on the virtual
// clock of the headless front end: machine time from the start to the first complete menu, and
// from the key that leaves a viewer (Esc in the text-file lister of "Liesmich") to the menu's
// return. The menu is complete when its input loop first finds no input, which `wait idle`
// catches; the screenshots taken there note the machine time. One iteration: the whole run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/demo_disk_source.h"
#include "bench_support.h"
#include "host/headless/run_headless.h"
#include "platform/pc/machine.h"
#include "platform/video/video.h"
#include "shell/menu_screen.h"

namespace {

// The machine times of the run's screenshots.
std::vector<platform::Ticks> ShotTimes(const std::string& script, platform::Pace pace) {
  std::vector<platform::Ticks> times;
  host::RunOptions options;
  options.scriptText = script;
  options.machine.pace = pace;
  options.onShot = [&times](const std::string&, const platform::IndexedFrame&) {
    times.push_back(platform::Now());
  };
  host::RunHeadless(options, shell::RunShell);
  return times;
}

double Ms(platform::Ticks ticks) { return double(ticks) * 1000.0 / platform::kPitHz; }

platform::Pace PaceOf(const benchmark::State& state) {
  return state.range(0) == 0 ? platform::Pace::Period : platform::Pace::Fast;
}

void BM_ShellStartToMenu(benchmark::State& state) {
  if (!app::MountBuiltInDemoDisk()) return state.SkipWithError("no built-in demo disk");
  std::vector<platform::Ticks> times;
  for (auto _ : state) times = ShotTimes("wait idle\nshot menu.png\nclose\n", PaceOf(state));
  state.counters["menuMs"] = Ms(times.at(0));
  state.SetLabel(state.range(0) == 0 ? "period" : "fast");
}
DISKMAG_BENCHMARK(BM_ShellStartToMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ViewerKeyToMenu(benchmark::State& state) {
  if (!app::MountBuiltInDemoDisk()) return state.SkipWithError("no built-in demo disk");
  const std::string script =
      "wait idle\nkey Down\nkey Down\nkey Down\nkey Enter\nwait idle\nshot lister.png\n"
      "key Esc\nwait idle\nshot menu.png\nclose\n";
  std::vector<platform::Ticks> times;
  for (auto _ : state) times = ShotTimes(script, PaceOf(state));
  state.counters["returnMs"] = Ms(times.at(1) - times.at(0));
  state.SetLabel(state.range(0) == 0 ? "period" : "fast");
}
DISKMAG_BENCHMARK(BM_ViewerKeyToMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
