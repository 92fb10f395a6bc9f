// Charges in 1/65,536 of a PIT tick, so that per-byte costs below a tick add up exactly; the
// fraction left over is carried to the next charge.

#include "platform/pc/pace.h"

namespace platform {
namespace {

constexpr std::uint64_t kFractionBits = 16;

constexpr std::uint64_t FractionOfUs(std::uint64_t us) {
  return (us * kPitHz << kFractionBits) / 1'000'000;
}

struct PaceCosts {
  std::uint64_t videoByte = 0;  // in 1/65,536 tick
  std::uint64_t fileByte = 0;   // in 1/65,536 tick
  Ticks fileOpen = 0;
  Ticks fileSeek = 0;
};

constexpr PaceCosts kPeriodCosts{FractionOfUs(1), FractionOfUs(2), MsToTicks(20), MsToTicks(10)};

struct PaceState {
  PaceCosts costs;
  std::uint64_t fraction = 0;
};
PaceState pace;

void Charge(std::size_t count, std::uint64_t costPerByte) {
  pace.fraction += count * costPerByte;
  const Ticks whole = pace.fraction >> kFractionBits;
  pace.fraction &= (std::uint64_t(1) << kFractionBits) - 1;
  if (whole != 0) WaitTicks(whole);
}

void ChargeTicks(Ticks duration) {
  if (duration != 0) WaitTicks(duration);
}

}  // namespace

void ResetPace(Pace chosen) {
  pace = PaceState{};
  if (chosen == Pace::Period) pace.costs = kPeriodCosts;
}

void ChargeVideoBytes(std::size_t count) { Charge(count, pace.costs.videoByte); }

void ChargeFileBytes(std::size_t count) { Charge(count, pace.costs.fileByte); }

void ChargeFileOpen() { ChargeTicks(pace.costs.fileOpen); }

void ChargeFileSeek() { ChargeTicks(pace.costs.fileSeek); }

}  // namespace platform
