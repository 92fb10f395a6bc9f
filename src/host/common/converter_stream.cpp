/*
 * Converts timed converter bytes into a steady stream of device samples, passed between two
 * threads through a ring. On the machine thread, Byte and AdvanceTo both lead to Produce, which
 * works out how many samples the elapsed time is worth and pushes them. On the audio thread, Fill
 * pops them and reports an empty ring through starved_, which the next Produce that has time to
 * cover answers by topping up.
 */
#include "host/common/converter_stream.h"

#include <algorithm>

namespace host {
namespace {

// An empty ring gives a factor of 1.005, one at twice the target or more 0.995.
constexpr double kMaxCorrection = 0.005;

std::size_t SamplesOf(std::uint32_t rateHz, int ms) { return std::size_t(rateHz) * ms / 1000; }

// 0x80 becomes 0, 0 becomes -32768 and 255 becomes 32512.
std::int16_t Level(std::uint8_t value) { return std::int16_t((int(value) - 0x80) * 256); }

}  // namespace

ConverterStream::ConverterStream(std::uint32_t deviceRateHz, AudioFilter filter)
    : rateHz_(deviceRateHz),
      targetFill_(SamplesOf(deviceRateHz, kTargetLatencyMs)),
      maxFill_(SamplesOf(deviceRateHz, kMaxLatencyMs)),
      ring_(SamplesOf(deviceRateHz, 2 * kMaxLatencyMs)) {
  if (filter == AudioFilter::Card) card_ = std::make_unique<CardOutput>(deviceRateHz);
}

void ConverterStream::Byte(platform::Ticks machineTime, std::uint8_t value) {
  if (!started_) {
    started_ = true;
    // Time before the first byte is not owed; the ring starts with a target's worth of silence
    // instead.
    producedTo_ = machineTime;
    Push(Level(held_), targetFill_);
  }
  // Must run before held_ changes, as the elapsed time belongs to the old value.
  Produce(machineTime);
  held_ = value;
}

void ConverterStream::AdvanceTo(platform::Ticks machineTime) {
  if (started_) Produce(machineTime);
}

// Emits the held value for the machine time from `producedTo_` to `machineTime`, at the device
// rate corrected towards the target fill.
void ConverterStream::Produce(platform::Ticks machineTime) {
  if (machineTime <= producedTo_) return;
  std::size_t fill = ring_.Size();
  if (starved_.exchange(false, std::memory_order_acq_rel) && fill < targetFill_) {
    // With the card filter the last output can differ from the raw held level, so repeating it
    // avoids a step.
    Push(card_ ? lastPushed_ : Level(held_), targetFill_ - fill);
    fill = targetFill_;
  }
  double error = (double(fill) - double(targetFill_)) / double(targetFill_);
  double correction = 1.0 - kMaxCorrection * std::clamp(error, -1.0, 1.0);
  const double owed = double(machineTime - producedTo_) * rateHz_ / platform::kPitHz * correction;
  producedTo_ = machineTime;
  // Samples beyond the room are dropped, yet their time counts as produced, so latency stays
  // bounded.
  const std::size_t room = maxFill_ > fill ? maxFill_ - fill : 0;
  if (card_) {
    // Runs even when there is no room, keeping the filter's state in step with time.
    card_->Hold(Level(held_), owed * CardOutput::kOversampling, cardSamples_);
    for (std::size_t i = 0; i < std::min(room, cardSamples_.size()); ++i) Push(cardSamples_[i], 1);
    cardSamples_.clear();
    return;
  }
  owedSamples_ += owed;
  auto count = std::size_t(owedSamples_);
  // The fraction waits for the next call: 2.75 owed pushes 2 and keeps 0.75.
  owedSamples_ -= double(count);
  Push(Level(held_), std::min(count, room));
}

void ConverterStream::Push(std::int16_t sample, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!ring_.Push(sample)) break;
  }
  lastPushed_ = sample;
}

void ConverterStream::Fill(std::int16_t* out, int count) {
  bool starved = false;
  const int volume = volumePercent_.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    if (!ring_.Pop(played_)) starved = true;
    out[i] = std::int16_t(played_ * volume / 100);
  }
  if (starved) starved_.store(true, std::memory_order_release);
}

}  // namespace host
