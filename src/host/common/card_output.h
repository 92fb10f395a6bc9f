#pragma once
// The sound card's analog output stage on the way to the audio device.
//
// The card's converter holds each byte's level until the next one; on the card, that stepped
// signal then passed a fixed low-pass before the speakers. This models it: the held steps at
// kOversampling times the device rate (each sample the average of the steps over its span, so
// that step edges fall between samples as they do in time), a second-order Butterworth low-pass
// at kCornerHz, and band-limited resampling (speexdsp) down to the device rate. The corner and
// order are those documented for the first cards of the family (docs/not-bugs/window.md).

#include <cstdint>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace host {

class CardOutput {
 public:
  static constexpr double kCornerHz = 3800;
  static constexpr int kOversampling = 2;

  explicit CardOutput(std::uint32_t deviceRateHz);
  ~CardOutput();
  CardOutput(const CardOutput&) = delete;
  CardOutput& operator=(const CardOutput&) = delete;

  // The level `level` (signed 16-bit units) held for `samples` samples of the oversampled rate
  // (a fraction carries over); appends the device-rate samples that became ready to `out`.
  void Hold(double level, double samples, std::vector<std::int16_t>& out);

  // The modelled analog low-pass's gain at `hz` (1 in the pass band).
  static double LowPassGain(double hz);

 private:
  void Filter(double sample);
  void Resample(std::vector<std::int16_t>& out);

  struct Resampler {
    void operator()(SpeexResamplerState_* state) const;
  };
  std::unique_ptr<SpeexResamplerState_, Resampler> resampler_;
  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;  // the low-pass, normalised
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  double fraction_ = 0, sum_ = 0;  // the oversampled sample being filled
  std::vector<float> filtered_, resampled_;
};

// The page's stand-in for this model in Web Audio, in page.js through a file generated at build
// time. Chromium interpolates an 8,008 Hz buffer linearly to its own rate, which loses more than
// the held steps (-1.8 dB at 2 kHz, -4.1 dB at 3 kHz); a biquad low-pass at kPageFilterHz with a
// resonance of kPageFilterResonance on top of that gives the model's response within 0.1 dB up
// to 3 kHz (-0.24 dB at 1 kHz, -1.23 dB at 2 kHz, -3.53 dB at 3 kHz in all).
inline constexpr double kPageFilterHz = 4000;
inline constexpr double kPageFilterResonance = 0.9;

}  // namespace host
