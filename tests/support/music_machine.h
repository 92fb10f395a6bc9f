#pragma once
// The music modules on a test machine: a fresh machine with the given disk files and the music
// modules' state records back at their start, the shell's timing, and samples mixed into memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "music/mod_loader.h"
#include "music/music_control.h"
#include "music/sequencer.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/machine.h"
#include "support/test_machine.h"

namespace support {

inline void ResetMusicMachine(DiskFiles files = {}, platform::MachineConfig config = {}) {
  ResetTestMachine(config, std::move(files));
  music::song = music::Song{};
  music::sequencer = music::SequencerState{};
  music::dsp = music::DspState{};
  music::InitMusic();
}

// The timing values of the shell's 8,000 samples per second.
inline void SetTiming8000() {
  music::sequencer.timerDivisor = 149;
  music::sequencer.samplesPerTick = 160;
  music::sequencer.stepNumerator = 114'432;
}

inline std::vector<std::uint8_t> RenderedSamples(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  music::RenderSamples(out.data(), out.size());
  return out;
}

}  // namespace support
