/*
 * Turns a series of held levels into 16-bit samples at the device rate. Hold averages the levels
 * into oversampled samples, passes each completed one through the low-pass and finally resamples
 * whatever has gathered. The partly filled sample, the filter's history and the resampler's state
 * all carry over between calls, so one object serves one continuous signal, fed in time order.
 */
#include "host/common/card_output.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace host {
namespace {

constexpr int kResamplerQuality = 5;
// Sums of fractions can end a hair below 1; the tolerance closes such a sample instead of leaving
// a sliver to fill.
constexpr double kFilledEnough = 1 - 1e-9;

}  // namespace

void CardOutput::Resampler::operator()(SpeexResamplerState_* state) const {
  speex_resampler_destroy(state);
}

// The low-pass by the bilinear transform with the corner pre-warped, so that the digital filter
// meets the analog one exactly there (the usual biquad form with Q = 1/√2).
CardOutput::CardOutput(std::uint32_t deviceRateHz) {
  const std::uint32_t rateHz = deviceRateHz * kOversampling;
  int error = 0;
  resampler_.reset(speex_resampler_init(1, rateHz, deviceRateHz, kResamplerQuality, &error));
  if (!resampler_) throw std::runtime_error(speex_resampler_strerror(error));
  // Drops the resampler's start-up delay, which would otherwise come out first as zeros.
  speex_resampler_skip_zeros(resampler_.get());
  const double w0 = 2 * std::numbers::pi * kCornerHz / rateHz;
  const double alpha = std::sin(w0) / std::numbers::sqrt2;  // sin(w0) / (2 Q)
  const double a0 = 1 + alpha;
  // With these coefficients a steady level passes at gain 1.
  b0_ = (1 - std::cos(w0)) / 2 / a0;
  b1_ = (1 - std::cos(w0)) / a0;
  b2_ = b0_;
  a1_ = -2 * std::cos(w0) / a0;
  a2_ = (1 - alpha) / a0;
}

CardOutput::~CardOutput() = default;

double CardOutput::LowPassGain(double hz) { return 1 / std::sqrt(1 + std::pow(hz / kCornerHz, 4)); }

void CardOutput::Hold(double level, double samples, std::vector<std::int16_t>& out) {
  while (samples > 0) {
    // Takes up to the end of the current sample: with fraction_ 0.75 and samples 1.5, the takes
    // are 0.25, 1 and 0.25, completing two samples.
    const double take = std::min(1 - fraction_, samples);
    sum_ += level * take;
    fraction_ += take;
    samples -= take;
    if (fraction_ >= kFilledEnough) {
      Filter(sum_);
      sum_ = 0;
      fraction_ = 0;
    }
  }
  Resample(out);
}

void CardOutput::Filter(double x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  filtered_.push_back(float(y));
}

void CardOutput::Resample(std::vector<std::int16_t>& out) {
  std::size_t consumed = 0;
  while (consumed < filtered_.size()) {
    // Halving the rate needs about half as many outputs, plus some slack: 100 inputs get room for
    // 58.
    resampled_.resize((filtered_.size() - consumed) / kOversampling + 8);
    auto inLength = spx_uint32_t(filtered_.size() - consumed);
    auto outLength = spx_uint32_t(resampled_.size());
    // The call overwrites both lengths with what it really consumed and produced.
    speex_resampler_process_float(resampler_.get(), 0, filtered_.data() + consumed, &inLength,
                                  resampled_.data(), &outLength);
    consumed += inLength;
    for (spx_uint32_t i = 0; i < outLength; ++i)
      out.push_back(std::int16_t(std::clamp(std::lround(resampled_[i]), -32768L, 32767L)));
    // Without progress on either side the loop would never end.
    if (inLength == 0 && outLength == 0) break;
  }
  filtered_.clear();
}

}  // namespace host
