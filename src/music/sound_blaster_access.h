#pragma once
#include <cstdint>

#include "platform/pc/ports.h"
namespace music {
// Probes the bases 210h … 260h; returns the DSP port (base + 0Ch) of the first card, or 0.
std::uint16_t DetectSoundBlaster();
// Writes a byte to the DSP at the song's outputPort, waiting at most 60,000 status polls.
void WriteDsp(std::uint8_t value);

// The DSP port of the song being played (set by PlayModule).
struct DspState {
  std::uint16_t outputPort = 0;
};
extern DspState dsp;

// Bit 7 of both status ports: write buffer busy, or a byte waiting in the read buffer.
inline constexpr std::uint8_t kDspStatusBit = 0x80;

// Polls the write-buffer status at `port` until the busy bit is clear, at most `polls` times.
inline bool WaitDspReady(std::uint16_t port, std::uint32_t polls) {
  for (std::uint32_t i = 0; i < polls; ++i) {
    if ((platform::PortIn(port) & kDspStatusBit) == 0) return true;
  }
  return false;
}

// One byte of the timer interrupt's per-sample output: waits for the DSP at outputPort at most
// kSampleReadyPolls status polls, then writes the byte. Returns false when the byte was dropped
// because the DSP stayed busy. Inline, as it runs twice in every interrupt.
inline constexpr std::uint16_t kSampleReadyPolls = 64;
inline bool OutputSampleByte(std::uint8_t value) {
  if (!WaitDspReady(dsp.outputPort, kSampleReadyPolls)) return false;
  platform::PortOut(dsp.outputPort, value);
  return true;
}
}  // namespace music
