// Time is counted in units of a machine tick × 8,008, so that one sample lasts exactly kPitHz
// units. Every byte becomes one sample; when a byte comes later than the end of the time the
// samples so far cover, the whole sample periods of the gap are filled with silence first. A
// steady stream at the timer's 8,007.9 Hz thus gives exactly one sample per byte, and a pause
// gives its length in silence.

#include "host/common/converter_timeline.h"

namespace host {

std::uint64_t ConverterTimeline::TakeSilence(platform::Ticks machineTime) {
  const std::uint64_t until = machineTime * kConverterRateHz;
  if (until <= coveredUnits_) return 0;
  const std::uint64_t count = (until - coveredUnits_) / kSampleUnits;
  samplesEmitted_ += count;
  coveredUnits_ += count * kSampleUnits;
  return count;
}

}  // namespace host
