// RenderFrame for every kind of screen, with video memory full of varied content. A 640×480
// planar frame should cost well under a millisecond.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"

namespace {

using platform::Adapter;

void Boot(Adapter adapter, int mode) {
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
  if (mode >= 0) {
    platform::Registers regs;
    regs.ax = std::uint16_t(mode);
    platform::Intr(0x10, regs);
  }
}

// Fills `bytes` bytes of a segment with a pattern that changes every byte.
void FillPattern(std::uint16_t segment, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; ++i) {
    platform::MemWrite(segment, std::uint16_t(i), std::uint8_t(i * 37 + (i >> 7)));
  }
}

void RenderLoop(benchmark::State& state) {
  platform::Frame frame;
  for (auto _ : state) {
    platform::RenderFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["pixels"] = double(frame.width) * frame.height;
  state.SetItemsProcessed(state.iterations() * frame.width * frame.height);
}

void Planar(benchmark::State& state, Adapter adapter, int mode, std::uint32_t bytes) {
  Boot(adapter, mode);
  FillPattern(0xA000, bytes);  // all four planes at once under map mask 0Fh
  RenderLoop(state);
}

void BM_Vga12h(benchmark::State& state) { Planar(state, Adapter::Vga, 0x12, 80 * 480); }

// A screen like the menu: solid areas, bars and text lines drawn by the BIOS teletype.
void BM_Vga12hTypical(benchmark::State& state) {
  Boot(Adapter::Vga, 0x12);
  for (std::uint32_t i = 0; i < 80u * 480; ++i) {
    platform::MemWrite(0xA000, std::uint16_t(i), (i / 80) % 60 < 8 ? 0xFF : 0x00);
  }
  for (int line = 0; line < 600; ++line) {
    platform::Registers regs;
    regs.ax = std::uint16_t(0x0E00 | (line % 7 == 6 ? '\n' : 'A' + line % 26));
    regs.bx = std::uint16_t(1 + line % 15);
    platform::Intr(0x10, regs);
  }
  RenderLoop(state);
}
void BM_Vga10h(benchmark::State& state) { Planar(state, Adapter::Vga, 0x10, 80 * 350); }
void BM_Vga0Dh(benchmark::State& state) { Planar(state, Adapter::Vga, 0x0D, 40 * 200); }
void BM_Ega10h(benchmark::State& state) { Planar(state, Adapter::Ega, 0x10, 80 * 350); }

void BM_Vga13h(benchmark::State& state) {
  Boot(Adapter::Vga, 0x13);
  FillPattern(0xA000, 64000);
  RenderLoop(state);
}

void BM_VgaText(benchmark::State& state) {
  Boot(Adapter::Vga, 0x03);
  FillPattern(0xB800, 4000);
  RenderLoop(state);
}

void BM_HerculesGraphics(benchmark::State& state) {
  Boot(Adapter::Hercules, -1);
  platform::PortOut(0x3BF, 0x01);
  platform::PortOut(0x3B8, 0x0A);
  FillPattern(0xB000, 0x8000);
  RenderLoop(state);
}

DISKMAG_BENCHMARK(BM_Vga12h);
DISKMAG_BENCHMARK(BM_Vga12hTypical);
DISKMAG_BENCHMARK(BM_Vga10h);
DISKMAG_BENCHMARK(BM_Vga0Dh);
DISKMAG_BENCHMARK(BM_Ega10h);
DISKMAG_BENCHMARK(BM_Vga13h);
DISKMAG_BENCHMARK(BM_VgaText);
DISKMAG_BENCHMARK(BM_HerculesGraphics);

}  // namespace
