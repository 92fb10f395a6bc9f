// Time is counted in units of a machine tick × 8,008, so that one sample lasts exactly kPitHz
// units. Every byte becomes one sample; when a byte comes later than the end of the time the
// samples so far cover, the whole sample periods of the gap are filled with silence first. A
// steady stream at the timer's 8,007.9 Hz thus gives exactly one sample per byte, and a pause
// gives its length in silence.

#include "host/common/converter_timeline.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint64_t kSampleUnits = platform::kPitHz;

}  // namespace

void ConverterTimeline::Byte(platform::Ticks machineTime, std::uint8_t value,
                             std::vector<std::uint8_t>& samples) {
  const std::uint64_t at = machineTime * kConverterRateHz;
  PadTo(machineTime, samples);
  samples.push_back(value);
  ++samplesEmitted_;
  coveredUnits_ = std::max(coveredUnits_, at) + kSampleUnits;
}

void ConverterTimeline::PadTo(platform::Ticks machineTime, std::vector<std::uint8_t>& samples) {
  const std::uint64_t until = machineTime * kConverterRateHz;
  if (until <= coveredUnits_) return;
  const std::uint64_t count = (until - coveredUnits_) / kSampleUnits;
  samples.insert(samples.end(), count, kConverterSilence);
  samplesEmitted_ += count;
  coveredUnits_ += count * kSampleUnits;
}

}  // namespace host
