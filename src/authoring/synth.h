#pragma once
// Instruments for modules, computed from waveforms. Every sound is made at 8,363 samples per
// second, the rate at which the player plays a sample for the note C-2 (period 428): a pitched
// sound whose waveform repeats every `cycle` samples sounds 8,363 / cycle Hz at C-2. Sustained
// sounds end in a loop that holds a whole number of periods of every partial, so that it joins
// without a click; the player's 8,000 Hz output keeps the partials few.

#include <cstddef>
#include <vector>

#include "authoring/mod_writer.h"

namespace authoring {

inline constexpr double kModSampleRate = 8363.0;

struct Sound {
  std::vector<double> samples;  // any scale; normalised when made into a ModSample
  std::size_t loopStart = 0;    // with loopLength 0 the sound plays once
  std::size_t loopLength = 0;
};

// Scaled so that its loudest sample is ±127 (times `gain`, at most 1), rounded to signed bytes,
// padded to even lengths.
ModSample MakeModSample(const char* name, const Sound& sound, std::uint8_t volume,
                        double gain = 1.0);

// A plucked string: a saw-like tone whose upper partials die away faster than the fundamental,
// ending in a quiet one-period loop. `cycle` is the period in samples at C-2; fewer `partials`
// make it rounder.
Sound PluckedBass(int cycle, double seconds, int partials);

// A pulse wave of duty `duty` (0 … 0.5) with `partials` partials and a slow vibrato held in its
// loop, after a brighter attack of a few periods.
Sound PulseLead(int cycle, double duty, int partials);

// A soft tone of a few partials with vibrato, like a flute.
Sound FluteLead(int cycle);

// A chord of detuned band-limited saws. `ratios` are the chord's tones in small whole numbers
// relative to the root's period `cycle` (4:5:6 a major triad); every tone is played twice, one a
// hair sharp, and the loop holds whole periods of all of them. `bright` 0 … 1 sets the partials.
Sound ChordPad(int cycle, const std::vector<int>& ratios, double attackSeconds, double bright);

// The same chord as a bell-like electric piano that fades to a steady level.
Sound ChordPiano(int cycle, const std::vector<int>& ratios);

// A bell tone by phase modulation, dying away (for arpeggios).
Sound Bell(int cycle, double seconds);

// Drums: a sine falling from `startHz` to `endHz`; a snare of tone and noise; hi-hats of
// high noise, closed (short) or open (long).
Sound Kick(double startHz, double endHz, double seconds);
Sound Snare(double seconds, double noiseShare);
Sound HiHat(double seconds);

}  // namespace authoring
