#pragma once
// Shared set-up of the music tests: a fresh machine with the given disk files and the music
// modules' state records back at their start.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "music/mod_loader.h"
#include "music/music_control.h"
#include "music/sequencer.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"

namespace musictest {

using Bytes = std::vector<std::uint8_t>;

inline void ResetMusicMachine(std::map<std::string, Bytes> files = {},
                              platform::MachineConfig config = {}) {
  platform::MountMemory(std::move(files));
  platform::ResetMachine(config);
  music::song = music::Song{};
  music::sequencer = music::SequencerState{};
  music::dsp = music::DspState{};
  music::InitMusic();
}

// The timing values of the shell's 8,000 samples per second.
inline void SetTiming8000() {
  music::sequencer.TimerDivisor = 149;
  music::sequencer.SamplesPerTick = 160;
  music::sequencer.StepNumerator = 114'432;
}

inline std::vector<std::uint8_t> Render(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  music::RenderSamples(out.data(), out.size());
  return out;
}

}  // namespace musictest
