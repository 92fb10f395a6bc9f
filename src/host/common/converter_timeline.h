#pragma once
// The sound card converter's bytes as a sample stream at 8,008 samples per second: one sample
// for each byte sent with the direct-output command, and silence (80h) for the machine time in
// which none comes. The WAV recorder and the web page's audio both take their samples from it.

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace host {

inline constexpr std::uint32_t kConverterRateHz = 8008;
inline constexpr std::uint8_t kConverterSilence = 0x80;

class ConverterTimeline {
 public:
  // Appends to `samples` the silence due before `machineTime`, then the byte.
  void Byte(platform::Ticks machineTime, std::uint8_t value, std::vector<std::uint8_t>& samples);
  // Appends the silence due up to `machineTime`.
  void PadTo(platform::Ticks machineTime, std::vector<std::uint8_t>& samples);

  std::uint64_t SamplesEmitted() const { return samplesEmitted_; }
  // The machine time the samples emitted so far cover.
  platform::Ticks CoveredTime() const { return coveredUnits_ / kConverterRateHz; }

 private:
  std::uint64_t samplesEmitted_ = 0;
  std::uint64_t coveredUnits_ = 0;  // machine time covered by the samples, in ticks × 8,008
};

}  // namespace host
