// The music's hot path: the mixer and sequencer rendering the demo disk's first song into
// memory (the handler's mix and bookkeeping without its port traffic), four channels playing
// steadily, and the whole timer handler per output sample as the emulated machine delivers it,
// DSP status polls, DSP writes and the end of interrupt included.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/headless/run_headless.h"
#include "music/mod_loader.h"
#include "music/music_control.h"
#include "music/sequencer.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"

// The test fixture's module builder, compiled into this program.
#include "../tests/support/mod_fixture.cpp"

namespace {

constexpr std::size_t kSampleRateHz = 8008;  // the shell's 8,000 Hz request: divisor 149
constexpr std::size_t kSongSeconds = 60;

// The music's modules as at the program's start, on the machine as it is.
void ResetMusicState() {
  music::song = music::Song{};
  music::sequencer = music::SequencerState{};
  music::InitMusic();
}

void ResetMusic() {
  platform::ResetMachine({});
  ResetMusicState();
}

void StartMixerOnly() {
  music::sequencer.timerDivisor = 149;
  music::sequencer.samplesPerTick = 160;
  music::sequencer.stepNumerator = 114'432;
  music::sequencer.speed = 6;
  music::sequencer.speedCountdown = 1;
  music::SetSongStart();
}

// One iteration: the first 60 seconds of mod1.mod from its start, 480,480 output bytes.
void BM_RenderSong(benchmark::State& state) {
  if (!bench::MountDemoFiles(state, {"mod1.mod"})) return;
  ResetMusic();
  if (music::LoadModule("mod1.mod") != 0) return state.SkipWithError("load failed");
  std::vector<std::uint8_t> out(kSampleRateHz * kSongSeconds);
  for (auto _ : state) {
    StartMixerOnly();
    music::RenderSamples(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples"] = double(out.size());
  state.SetItemsProcessed(std::int64_t(state.iterations() * out.size()));
  music::ReleaseSong();
}
DISKMAG_BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond);

// Four channels playing looped samples on long notes: the mix step at its steady cost. One
// iteration: a machine second of output.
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
  platform::MountMemory({{"mod1.mod", fixtures::BuildMod(module)}});
  ResetMusic();
  if (music::LoadModule("mod1.mod") != 0) return state.SkipWithError("load failed");
  StartMixerOnly();
  std::vector<std::uint8_t> out(kSampleRateHz);
  music::RenderSamples(out.data(), 1);  // row 0: all four channels start
  for (auto _ : state) {
    music::RenderSamples(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples"] = double(out.size());
  state.SetItemsProcessed(std::int64_t(state.iterations() * out.size()));
  music::ReleaseSong();
}
DISKMAG_BENCHMARK(BM_MixFourChannels);

// The handler as the shipped program runs it at 8,008 Hz: under the headless front end, whose
// host link takes every converter byte, without --wav (argument 0) and with it (1, into a
// temporary file), on the virtual clock while the foreground waits. One iteration: a machine
// second, 8,008 interrupts, each with its DSP ready polls, the two DSP bytes, the converter
// byte's way to the host and the end of interrupt.
void BM_HandlerPerSample(benchmark::State& state) {
  if (!bench::MountDemoFiles(state, {"mod1.mod"})) return;
  host::RunOptions options;
  options.timeLimitSeconds = 1e9;
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() /
      ("diskmag-handler-bench-" + std::to_string(::getpid()) + ".wav");
  if (state.range(0) != 0) options.wavPath = wav;
  std::uint64_t interrupts = 0;
  host::RunHeadless(options, [&] {
    ResetMusicState();
    const std::uint16_t port = music::DetectSoundBlaster();
    if (port == 0 || music::PlayModule("mod1.mod", port, 8000) != 0)
      return state.SkipWithError("no music");
    for (auto _ : state) {
      const std::uint64_t before = platform::DeliveredTimerInterrupts();
      platform::WaitTicks(149 * kSampleRateHz);
      interrupts += platform::DeliveredTimerInterrupts() - before;
    }
    music::StopMusic();
  });
  std::filesystem::remove(wav);
  state.counters["samples"] = double(interrupts) / double(state.iterations());
  state.SetItemsProcessed(std::int64_t(interrupts));
}
DISKMAG_BENCHMARK(BM_HandlerPerSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
