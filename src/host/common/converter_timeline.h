#pragma once
// The sound card converter's bytes as a sample stream at 8,008 samples per second: one sample
// for each byte sent with the direct-output command, and silence (80h) for the machine time in
// which none comes. The WAV recorder and the web page's audio both take their samples from it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace host {

inline constexpr std::uint32_t kConverterRateHz = 8008;
inline constexpr std::uint8_t kConverterSilence = 0x80;

class ConverterTimeline {
 public:
  // Appends to `samples` the silence due before `machineTime`, then the byte.
  void Byte(platform::Ticks machineTime, std::uint8_t value, std::vector<std::uint8_t>& samples) {
    samples.insert(samples.end(), TakeByte(machineTime), kConverterSilence);
    samples.push_back(value);
  }
  // The same without the samples: counts a byte at `machineTime` and the silence due before it,
  // and gives how many samples of silence that is (0 in a steady stream). Inline for the timer
  // handler's path.
  std::uint64_t TakeByte(platform::Ticks machineTime) {
    const std::uint64_t at = machineTime * kConverterRateHz;
    std::uint64_t silence = 0;
    if (at > coveredUnits_) {  // a gap after the samples so far: its whole sample times are silent
      const std::uint64_t gap = at - coveredUnits_;
      if (gap >= kSampleUnits) [[unlikely]]
        silence = gap / kSampleUnits;
      coveredUnits_ = at;
    }
    samplesEmitted_ += silence + 1;
    coveredUnits_ += kSampleUnits;
    return silence;
  }
  // Appends the silence due up to `machineTime`.
  void PadTo(platform::Ticks machineTime, std::vector<std::uint8_t>& samples) {
    samples.insert(samples.end(), TakeSilence(machineTime), kConverterSilence);
  }
  // The same without the samples: counts the silence due up to `machineTime` and gives how
  // many samples it is.
  std::uint64_t TakeSilence(platform::Ticks machineTime);

  std::uint64_t SamplesEmitted() const { return samplesEmitted_; }
  // The machine time the samples emitted so far cover.
  platform::Ticks CoveredTime() const { return coveredUnits_ / kConverterRateHz; }

 private:
  static constexpr std::uint64_t kSampleUnits = platform::kPitHz;  // one sample's time

  std::uint64_t samplesEmitted_ = 0;
  std::uint64_t coveredUnits_ = 0;  // machine time covered by the samples, in ticks × 8,008
};

}  // namespace host
