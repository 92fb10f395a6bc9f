#pragma once
#include <cstdint>
namespace music {
// Probes the bases 210h … 260h; returns the DSP port (base + 0Ch) of the first card, or 0.
std::uint16_t DetectSoundBlaster();
// Writes a byte to the DSP at the song's OutputPort, waiting at most 60,000 status polls.
void WriteDsp(std::uint8_t value);

// The DSP port of the song being played (set by PlayModule).
struct DspState {
  std::uint16_t OutputPort = 0;
};
extern DspState dsp;

// One byte of the timer interrupt's per-sample output: waits for the DSP at OutputPort at most
// kSampleReadyPolls status polls, then writes the byte. Returns false when the byte was dropped
// because the DSP stayed busy.
inline constexpr std::uint16_t kSampleReadyPolls = 64;
bool OutputSampleByte(std::uint8_t value);
}  // namespace music
