#pragma once
#include <cstdint>
namespace music {
// Probes the bases 210h … 260h; returns the DSP port (base + 0Ch) of the first card, or 0.
std::uint16_t DetectSoundBlaster();
// Writes a byte to the DSP at the song's OutputPort, waiting at most 60,000 status polls.
void WriteDsp(std::uint8_t value);
}  // namespace music
