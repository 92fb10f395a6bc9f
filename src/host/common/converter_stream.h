#pragma once
// The sound card converter's output at the audio device's rate.
//
// The machine thread turns converter bytes into device samples: the converter holds each byte's
// value until the next byte, so the stretch of machine time before a byte is emitted at the old
// value, and AdvanceTo emits the held value up to the machine's present. With the card filter
// the held steps go through the card's output stage (card_output.h); without it they are the
// device samples as they are. Samples go to the audio callback through one lock-free ring. The
// ring's fill is held near kTargetLatencyMs by a small rate correction on the producing side (up
// to ±0.5 %, which nobody hears), so a drift between the machine's clock and the device's clock
// neither empties nor overfills it; more than kMaxLatencyMs is dropped, and a callback that found
// the ring empty repeats the last sample and has the producer fill up to the target again. No
// byte yet: nothing is produced and the callback plays silence. The volume scales the samples
// as the callback takes them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/common/card_output.h"
#include "host/common/front_end.h"
#include "host/common/spsc_ring.h"
#include "platform/pc/machine.h"

namespace host {

class ConverterStream {
 public:
  static constexpr int kTargetLatencyMs = 40;
  static constexpr int kMaxLatencyMs = 80;
  static constexpr std::uint8_t kSilence = 0x80;

  ConverterStream(std::uint32_t deviceRateHz, AudioFilter filter);

  // Machine thread.
  void Byte(platform::Ticks machineTime, std::uint8_t value);
  void AdvanceTo(platform::Ticks machineTime);
  bool Started() const { return started_; }
  // Any thread: the volume from 0 (silent) to 100 (the samples as they are).
  void SetVolume(int percent) { volumePercent_.store(percent, std::memory_order_relaxed); }

  // Audio thread: `count` signed 16-bit mono samples.
  void Fill(std::int16_t* out, int count);

 private:
  void Produce(platform::Ticks machineTime);
  void Push(std::int16_t sample, std::size_t count);

  const std::uint32_t rateHz_;
  const std::size_t targetFill_, maxFill_;
  SpscRing<std::int16_t> ring_;
  std::atomic<bool> starved_{false};
  std::atomic<int> volumePercent_{100};

  // Machine thread.
  std::unique_ptr<CardOutput> card_;  // none: the held steps as they are
  std::vector<std::int16_t> cardSamples_;
  bool started_ = false;
  platform::Ticks producedTo_ = 0;
  double owedSamples_ = 0;
  std::uint8_t held_ = kSilence;
  std::int16_t lastPushed_ = 0;

  // Audio thread.
  std::int16_t played_ = 0;
};

}  // namespace host
