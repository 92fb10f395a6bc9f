// The music's hot path: the mixer and sequencer rendering a module to memory (the same mix
// step the timer interrupt runs, without its port traffic), and the whole handler per output
// sample as the emulated machine delivers it, DSP and interrupt-controller traffic included.

#include <benchmark/benchmark.h>

#include <vector>

#include "music/mod_loader.h"
#include "music/music_control.h"
#include "music/sequencer.h"
#include "music/sound_blaster_access.h"
#include "platform/disk.h"
#include "platform/machine.h"

// The test fixture's module builder, compiled into this program.
#include "../tests/support/mod_fixture.cpp"

namespace {

void MountExample(const fixtures::ModModule& module) {
  platform::MountMemory({{"mod1.mod", fixtures::BuildMod(module)}});
  platform::ResetMachine({});
  music::song = music::Song{};
  music::sequencer = music::SequencerState{};
  music::InitMusic();
}

void StartMixerOnly() {
  music::sequencer.TimerDivisor = 149;
  music::sequencer.SamplesPerTick = 160;
  music::sequencer.StepNumerator = 114'432;
  music::SetSongStart();
}

// The whole example module (4 positions × 64 rows × 5 ticks × 160 samples), from its start.
void BM_RenderWholeModule(benchmark::State& state) {
  MountExample(fixtures::ExampleModule());
  if (music::LoadModule("mod1.mod") != 0) return state.SkipWithError("load failed");
  constexpr std::size_t kSamples = 4 * 64 * 5 * 160;
  std::vector<std::uint8_t> out(kSamples);
  for (auto _ : state) {
    music::sequencer.speed = 6;
    music::sequencer.speedCountdown = 1;
    StartMixerOnly();
    music::RenderSamples(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * kSamples));
  music::ReleaseSong();
}
BENCHMARK(BM_RenderWholeModule)->Unit(benchmark::kMillisecond);

// Four channels playing looped samples on long notes: the mix step at its steady cost.
void BM_MixFourChannels(benchmark::State& state) {
  fixtures::ModModule module;
  for (int i = 0; i < 4; ++i) module.samples.push_back(fixtures::SineSample(2000, 100, 64));
  module.patterns.resize(1);
  const std::uint16_t periods[4] = {428, 339, 285, 214};
  for (int channel = 1; channel <= 4; ++channel) {
    module.patterns[0].At(0, channel) = {std::uint8_t(channel), periods[channel - 1], 0, 0};
  }
  module.patterns[0].At(0, 1).effect = 0xF;
  module.patterns[0].At(0, 1).param = 0xFF;  // one row for the whole run
  MountExample(module);
  if (music::LoadModule("mod1.mod") != 0) return state.SkipWithError("load failed");
  StartMixerOnly();
  music::sequencer.speedCountdown = 1;
  std::vector<std::uint8_t> out(8008);
  music::RenderSamples(out.data(), 1);  // row 0: all four channels start
  for (auto _ : state) {
    music::RenderSamples(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * out.size()));
  music::ReleaseSong();
}
BENCHMARK(BM_MixFourChannels);

// The handler as the machine runs it at 8,008 Hz on the virtual clock: 1,000 interrupts per
// iteration, each with its ready polls, the two DSP bytes and the end of interrupt.
void BM_HandlerPerSample(benchmark::State& state) {
  MountExample(fixtures::ExampleModule());
  const std::uint16_t port = music::DetectSoundBlaster();
  if (port == 0 || music::PlayModule("mod1.mod", port, 8000) != 0)
    return state.SkipWithError("no music");
  std::uint64_t interrupts = 0;
  for (auto _ : state) {
    const std::uint64_t before = platform::DeliveredTimerInterrupts();
    platform::WaitTicks(149 * 1000);
    interrupts += platform::DeliveredTimerInterrupts() - before;
  }
  state.SetItemsProcessed(std::int64_t(interrupts));
  music::StopMusic();
}
BENCHMARK(BM_HandlerPerSample);

}  // namespace
