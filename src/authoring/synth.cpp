/*
 * Computes instrument waveforms sample by sample as doubles and turns them into signed bytes for a
 * module. Each generator adds up sines or noise, shapes them with envelopes and, if the sound is
 * sustained, sets a loop at its end. Envelopes must be constant and phases must complete whole
 * periods within that loop, or the join would click. Generators need not care about loudness,
 * because MakeModSample scales by the peak.
 */
#include "authoring/synth.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace authoring {
namespace {

constexpr double kTau = 6.28318530717958647692;

// Rounded down to an even count: 0.45 s is 3763.35 samples and gives 3762.
std::size_t Samples(double seconds) {
  return std::size_t(seconds * kModSampleRate) & ~std::size_t(1);
}

// A band-limited saw of `partials` partials at phase `phase` (in periods), rolled off by `tilt`.
double Saw(double phase, int partials, double tilt) {
  double sum = 0;
  // A `tilt` of 1 would give the plain saw's 1/h; larger values weaken the upper partials further.
  // At 1.3 the second has about 0.41 of the first's strength.
  for (int h = 1; h <= partials; ++h) sum += std::sin(kTau * h * phase) / std::pow(h, tilt);
  return sum;
}

// Deterministic white noise in −1 … 1.
class Noise {
 public:
  double Next() {
    // A linear congruential generator that relies on unsigned wrap-around at 32 bits. Its low bits
    // are the least random, so the next line drops eight and scales the other 24 to -1 up to just
    // below 1.
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  // The fixed start gives each new Noise the same sequence, so a drum comes out the same on every
  // run.
  std::uint32_t state_ = 0x2545F491u;
};

}  // namespace

ModSample MakeModSample(const char* name, const Sound& sound, std::uint8_t volume, double gain) {
  // Not zero, so that a silent sound does not divide by zero.
  double peak = 1e-9;
  for (double s : sound.samples) peak = std::max(peak, std::abs(s));
  // Module samples are measured in two-byte words, so odd loop values are rounded down to even
  // ones, while odd data is padded below.
  ModSample sample{
      name, {}, volume, sound.loopStart & ~std::size_t(1), sound.loopLength & ~std::size_t(1)};
  for (double s : sound.samples) {
    sample.data.push_back(std::int8_t(
        std::lround(std::clamp(s / peak * 127.0 * std::min(gain, 1.0), -127.0, 127.0))));
  }
  if (sample.data.size() % 2) sample.data.push_back(0);
  return sample;
}

// Cuts the length to whole periods: a `cycle` of 64 over 1 s has 8362 samples, cut to 8320, with
// the loop from 8256. `seconds` must cover at least one period, as `frozen` is an unsigned
// difference. An even `cycle` passes through MakeModSample's rounding with its loop intact.
Sound PluckedBass(int cycle, double seconds, int partials) {
  const std::size_t length = Samples(seconds) / std::size_t(cycle) * std::size_t(cycle);
  // The envelope freezes for the last period, which becomes the loop.
  const std::size_t frozen = length - std::size_t(cycle);
  Sound sound;
  for (std::size_t n = 0; n < length; ++n) {
    // Only the envelope time stops at `frozen`; the phase runs on, so the loop holds one full
    // period at a steady level.
    const double t = double(std::min(n, frozen)) / kModSampleRate;
    const double phase = double(n) / cycle;
    double value = 0;
    for (int h = 1; h <= partials; ++h) {
      // The fundamental decays at rate 2 per second, the second partial at 11, the third at 20,
      // which dulls the tone as it rings.
      value += std::sin(kTau * h * phase) / h * std::exp(-t * (2.0 + 9.0 * (h - 1)));
    }
    const double attack = std::min(1.0, double(n) / 12.0);
    sound.samples.push_back(value * attack * (0.3 + 0.7 * std::exp(-t * 3.0)));
  }
  sound.loopStart = frozen;
  sound.loopLength = std::size_t(cycle);
  return sound;
}

Sound PulseLead(int cycle, double duty, int partials) {
  // A gentle vibrato (about 0.8 %, 5 Hz at C-2) over a loop of 50 periods: the phase deviation
  // returns to zero at the loop's end.
  const std::size_t attack = std::size_t(cycle) * 6, loop = std::size_t(cycle) * 50;
  Sound sound;
  for (std::size_t n = 0; n < attack + loop; ++n) {
    const double wobble =
        n < attack ? 0.0 : 0.06 * std::sin(kTau * double(n - attack) / double(loop));
    const double phase = double(n) / cycle + wobble;
    double value = 0;
    for (int h = 1; h <= partials; ++h) {
      value += std::sin(kTau * h * duty) / h * std::cos(kTau * h * (phase - duty / 2));
    }
    // Falls from 1.4 to 1.0 over the attack and stays there, so the loop starts and ends equally
    // loud.
    const double bite = n < attack ? 1.0 + 0.4 * (1.0 - double(n) / double(attack)) : 1.0;
    sound.samples.push_back(value * bite * std::min(1.0, double(n) / 20.0));
  }
  sound.loopStart = attack;
  sound.loopLength = loop;
  return sound;
}

Sound FluteLead(int cycle) {
  const std::size_t attack = std::size_t(cycle) * 10, loop = std::size_t(cycle) * 48;
  Sound sound;
  for (std::size_t n = 0; n < attack + loop; ++n) {
    const double wobble =
        n < attack ? 0.0 : 0.05 * std::sin(kTau * double(n - attack) / double(loop));
    const double phase = double(n) / cycle + wobble;
    const double value = std::sin(kTau * phase) + 0.35 * std::sin(2 * kTau * phase) +
                         0.12 * std::sin(3 * kTau * phase);
    // The ramp reaches 1 exactly where the loop begins, leaving the loop at constant volume.
    sound.samples.push_back(value * std::min(1.0, double(n) / double(attack)));
  }
  sound.loopStart = attack;
  sound.loopLength = loop;
  return sound;
}

namespace {

// The loop of a chord: a whole number of chord periods (ratios[0] periods of the root), so that
// every tone of `ratios` and its sharp twin (one period more per loop) repeat whole.
struct ChordLoop {
  std::size_t length;
  std::vector<double> periodsPerLoop;  // for each tone and its twin
};

// For `cycle` 30 and ratios 4:5:6 the chord period is 120 samples; 27 repeats reach the 3200
// wanted, so the loop is 3240 long. The tones then make 108, 135 and 162 periods and their twins
// 109, 136 and 163. `ratios` must not be empty and its first entry must be positive.
ChordLoop MakeChordLoop(int cycle, const std::vector<int>& ratios) {
  // ratios[0] periods of the root make one period of the whole chord.
  const std::size_t chordPeriod = std::size_t(cycle) * std::size_t(ratios[0]);
  const std::size_t repeats = (3200 + chordPeriod - 1) / chordPeriod;  // about 0.4 s
  ChordLoop loop{chordPeriod * repeats, {}};
  for (int ratio : ratios) {
    const double periods = double(ratio) * double(repeats);
    loop.periodsPerLoop.push_back(periods);
    loop.periodsPerLoop.push_back(periods + 1.0);
  }
  return loop;
}

}  // namespace

Sound ChordPad(int cycle, const std::vector<int>& ratios, double attackSeconds, double bright) {
  const ChordLoop loop = MakeChordLoop(cycle, ratios);
  const std::size_t attack = Samples(attackSeconds);
  // From 3 partials at `bright` 0 to 8 at 1.
  const int partials = 3 + int(std::lround(bright * 5));
  Sound sound;
  for (std::size_t n = 0; n < attack + loop.length; ++n) {
    const std::size_t inLoop = n % loop.length;  // periodic from the start, so any loop start joins
    double value = 0;
    for (double periods : loop.periodsPerLoop) {
      value += Saw(periods * double(inLoop) / double(loop.length), partials, 1.3);
    }
    // A quarter of a sine, rising from 0 and flattening out as it meets 1.0 at the loop start.
    const double swell = n < attack ? std::sin(kTau / 4 * double(n) / double(attack)) : 1.0;
    sound.samples.push_back(value * swell);
  }
  sound.loopStart = attack;
  sound.loopLength = loop.length;
  return sound;
}

Sound ChordPiano(int cycle, const std::vector<int>& ratios) {
  const ChordLoop loop = MakeChordLoop(cycle, ratios);
  const std::size_t decay = Samples(0.45);
  Sound sound;
  for (std::size_t n = 0; n < decay + loop.length; ++n) {
    const std::size_t inLoop = n % loop.length;
    // Time stands still once the loop begins, which fixes `shine` and the volume (about 0.51 by
    // then) for all of the loop.
    const double t = double(std::min(n, decay)) / kModSampleRate;
    const double shine = std::exp(-t * 9.0);  // the struck partial fades first
    double value = 0;
    for (std::size_t i = 0; i < loop.periodsPerLoop.size(); ++i) {
      const double phase = loop.periodsPerLoop[i] * double(inLoop) / double(loop.length);
      value += std::sin(kTau * phase) + (0.25 + 0.6 * shine) * std::sin(2 * kTau * phase) +
               0.3 * shine * std::sin(3 * kTau * phase);
    }
    sound.samples.push_back(value * (0.45 + 0.55 * std::exp(-t * 5.0)) *
                            std::min(1.0, double(n) / 8.0));
  }
  sound.loopStart = decay;
  sound.loopLength = loop.length;
  return sound;
}

// The modulator runs at twice the carrier's frequency and its depth fades faster than the volume,
// so a bright strike dies into a nearly pure sine. No loop is set, so the sound plays once.
Sound Bell(int cycle, double seconds) {
  Sound sound;
  for (std::size_t n = 0; n < Samples(seconds); ++n) {
    const double t = double(n) / kModSampleRate;
    const double phase = double(n) / cycle;
    const double index = 1.6 * std::exp(-t * 6.0);
    const double value = std::sin(kTau * phase + index * std::sin(kTau * 2.0 * phase));
    sound.samples.push_back(value * std::exp(-t * 4.0) * std::min(1.0, double(n) / 6.0));
  }
  return sound;
}

Sound Kick(double startHz, double endHz, double seconds) {
  Sound sound;
  double phase = 0;
  for (std::size_t n = 0; n < Samples(seconds); ++n) {
    const double t = double(n) / kModSampleRate;
    const double hz = endHz + (startHz - endHz) * std::exp(-t * 30.0);
    // The frequency changes all the time, so the phase is summed step by step; multiplying the
    // current frequency by `t` would give a wrong pitch during the fall.
    phase += hz / kModSampleRate;
    // A short click of 40 samples, about 5 ms, marks the strike.
    const double click = n < 40 ? (1.0 - double(n) / 40.0) * 0.5 : 0.0;
    sound.samples.push_back(std::sin(kTau * phase) * std::exp(-t * 7.0) + click);
  }
  return sound;
}

Sound Snare(double seconds, double noiseShare) {
  Sound sound;
  Noise noise;
  double previous = 0;
  for (std::size_t n = 0; n < Samples(seconds); ++n) {
    const double t = double(n) / kModSampleRate;
    const double white = noise.Next();
    // Slow movement is halved, while a sample that flips sign each time grows to 1.5 times.
    const double bright = white - 0.5 * previous;  // tilted up
    previous = white;
    const double tone = std::sin(kTau * 185.0 * t) * std::exp(-t * 30.0);
    sound.samples.push_back((1 - noiseShare) * tone + noiseShare * bright * std::exp(-t * 16.0));
  }
  return sound;
}

Sound HiHat(double seconds) {
  Sound sound;
  Noise noise;
  double previous = 0;
  for (std::size_t n = 0; n < Samples(seconds); ++n) {
    const double t = double(n) / kModSampleRate;
    const double white = noise.Next();
    // The decay is scaled by `seconds`, so a hat of any length ends near exp(-3), about 5 % of its
    // start.
    sound.samples.push_back((white - previous) * std::exp(-t * 3.0 / seconds));  // high-passed
    previous = white;
  }
  return sound;
}

}  // namespace authoring
