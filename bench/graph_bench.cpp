// The graphics library's shapes as the menu draws them: the grey list area, a page of 17 titles
// and the exclusive-or highlight bar, each through the emulated graphics controller.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "platform/pc/machine.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/machine_reset.h"

namespace {

void OpenGraphics() {
  platform::ResetMachine({});
  std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
  platform::InitGraph(driver, mode, "");
}

void BM_ListAreaBar(benchmark::State& state) {
  OpenGraphics();
  platform::SetFillStyle(platform::kSolidFill, 7);
  for (auto _ : state) platform::Bar(3, 210, 636, 476);
}
DISKMAG_BENCHMARK(BM_ListAreaBar);

void BM_PageOfTitles(benchmark::State& state) {
  OpenGraphics();
  platform::SetColor(12);
  for (auto _ : state) {
    for (int row = 0; row < 17; ++row) {
      platform::OutTextXY(100, 220 + 15 * row, "A menu title of some forty-four characters.");
    }
  }
}
DISKMAG_BENCHMARK(BM_PageOfTitles);

void BM_HighlightBar(benchmark::State& state) {
  OpenGraphics();
  platform::SetColor(12);
  platform::SetWriteMode(platform::kXorPut);
  for (auto _ : state) {
    for (int y = 217; y <= 231; ++y) platform::Line(40, y, 600, y);
  }
}
DISKMAG_BENCHMARK(BM_HighlightBar);

}  // namespace
