// The card's analog output stage on the resampled stream: a sine held in steps at the card's
// 8,008 samples a second comes out at 48 kHz with the gain the model states (the steps' own
// sin(x)/x times the second-order low-pass), and the step images (the 7 kHz mirror of a 1 kHz
// tone) at least as far down as the model predicts. Without the filter the device gets the held
// steps exactly.

#include "host/common/card_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/common/converter_stream.h"

namespace {

using host::CardOutput;

constexpr std::uint32_t kDeviceRate = 48000;
constexpr double kCardRate = 1193182.0 / 149;  // the shell's sample timer
constexpr double kAmplitude = 100 * 256;       // bytes 80h ± 100, in device units

double Sinc(double x) {
  return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// What the model says of a tone at `hz` held in steps: the steps' gain times the low-pass's.
double ModelGain(double hz) { return std::abs(Sinc(hz / kCardRate)) * CardOutput::LowPassGain(hz); }

// One second of a `hz` sine as card bytes through the output stage, after a settling second.
std::vector<std::int16_t> PlayTone(double hz) {
  CardOutput card(kDeviceRate);
  std::vector<std::int16_t> out;
  const double samplesPerByte = double(kDeviceRate) * CardOutput::kOversampling / kCardRate;
  for (int i = 0; i < int(2 * kCardRate); ++i) {
    const auto byte = std::lround(128 + 100 * std::sin(2 * std::numbers::pi * hz * i / kCardRate));
    card.Hold((byte - 128) * 256.0, samplesPerByte, out);
  }
  return std::vector<std::int16_t>(out.end() - kDeviceRate, out.end());
}

// The amplitude of the `hz` component (a whole number of cycles in one second: no leakage).
double Amplitude(const std::vector<std::int16_t>& samples, double hz) {
  double re = 0, im = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double phase = 2 * std::numbers::pi * hz * double(n) / kDeviceRate;
    re += samples[n] * std::cos(phase);
    im += samples[n] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / double(samples.size());
}

double Db(double ratio) { return 20 * std::log10(ratio); }

class CardResponseTest : public ::testing::TestWithParam<double> {};

TEST_P(CardResponseTest, GainIsTheModelsWithinOneDecibel) {
  const double hz = GetParam();
  // The tone's nearest whole frequency in the card's samples gives a whole number of cycles.
  const double measured = Amplitude(PlayTone(hz), hz) / kAmplitude;
  EXPECT_NEAR(Db(measured), Db(ModelGain(hz)), 1.0) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Frequencies, CardResponseTest,
                         ::testing::Values(500.0, 1000.0, 2000.0, 3000.0));

TEST(CardOutputTest, MirrorOfAOneKilohertzToneIsAtLeastAsFarDownAsTheModelSays) {
  const std::vector<std::int16_t> out = PlayTone(1000);
  const double mirrorHz = 8008 - 1000;  // the card's rate is 8,008 Hz and a little
  const double measured = Db(Amplitude(out, mirrorHz) / Amplitude(out, 1000));
  const double model = Db(ModelGain(kCardRate - 1000) / ModelGain(1000));
  EXPECT_LT(model, -25.0);  // the held steps alone leave it at -17 dB
  EXPECT_LE(measured, model + 0.5) << "model " << model << " dB";
}

TEST(CardOutputTest, TheLowPassIsTheStatedFilter) {
  EXPECT_NEAR(Db(CardOutput::LowPassGain(CardOutput::kCornerHz)), -3.01, 0.01);
  EXPECT_NEAR(Db(CardOutput::LowPassGain(2 * CardOutput::kCornerHz)), -12.3, 0.1);  // 12 dB/octave
}

// Without the filter every device sample is the held byte's level, scaled by the volume.
TEST(CardOutputTest, WithoutTheFilterTheDeviceGetsTheHeldStepsExactly) {
  for (int volume : {100, 50, 0}) {
    host::ConverterStream stream(kDeviceRate, host::AudioFilter::None);
    stream.SetVolume(volume);
    const std::uint8_t bytes[] = {0xFC, 0x10, 0x80, 0xC0};
    platform::Ticks time = 0;
    for (std::uint8_t byte : bytes) {
      stream.Byte(time, byte);
      time += platform::MsToTicks(10);
    }
    stream.AdvanceTo(time);
    std::vector<std::int16_t> out(kDeviceRate / 10);
    stream.Fill(out.data(), int(out.size()));
    std::vector<int> levels;
    for (std::int16_t sample : out) {
      if (levels.empty() || levels.back() != sample) levels.push_back(sample);
    }
    const auto level = [volume](int byte) { return (byte - 0x80) * 256 * volume / 100; };
    if (volume == 0) {
      EXPECT_EQ(levels, (std::vector<int>{0}));
    } else {
      // The start-up fill of silence, then each byte's level in turn.
      EXPECT_EQ(levels, (std::vector<int>{0, level(0xFC), level(0x10), 0, level(0xC0)}));
    }
  }
}

}  // namespace
