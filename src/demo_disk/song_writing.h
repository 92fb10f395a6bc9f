#pragma once
// Helpers for writing the demo disk's modules as a small score: chords by name ("Am F C G", one
// a bar of 16 rows), melodies as note:length lists ("A-2:4 C-3:2 r:2", lengths in rows, r a
// rest), bass lines and arpeggios that follow the chords, and drum bars as letters.

#include <string_view>
#include <vector>

#include "authoring/mod_writer.h"

namespace demo_disk {

using authoring::ModCell;
using authoring::ModPattern;

inline constexpr int kRowsPerBar = 16;

struct Chord {
  int root = 0;                // semitone above C, 0 … 11
  std::vector<int> intervals;  // semitones above the root, the root (0) first
  int quality = 0;             // 0 major, 1 minor, 2 dominant 7, 3 major 7, 4 minor 7
};

// "C", "Am", "F#m", "Bb", "G7", "Fmaj7", "Dm7"; throws std::invalid_argument for others.
Chord ParseChord(std::string_view name);
std::vector<Chord> ParseChords(std::string_view names);

// A note (period from the semitone counted from C-1) with sample and, when `volume` ≤ 64, a
// set-volume effect.
void PutNote(ModPattern& pattern, int row, int channel, int sample, int semitone, int volume = -1);
// An effect on a cell that has none yet; throws std::logic_error if it has one.
void PutEffect(ModPattern& pattern, int row, int channel, std::uint8_t effect,
               std::uint8_t parameter);

// A melody from row 0: "A-2:4 C-3:2 r:2 …"; a rest cuts the sound (volume 0).
void WriteMelody(ModPattern& pattern, int channel, int sample, std::string_view score,
                 int volume = -1);

// Each chord of `chords` (one a bar) struck on `rowsInBar`, with the sample of its quality from
// `samples` (indexed by Chord::quality), the root placed between F-1 and E-2.
void WriteChords(ModPattern& pattern, int channel, const std::vector<int>& samples,
                 std::string_view chords, const std::vector<int>& rowsInBar);

// A bass line: for each bar, `steps` gives rows and what to play there: 'R' the chord's root
// (between E-1 and D#2), 'O' the root an octave up, 'F' the fifth, 'T' the third, 'A' the
// semitone below the next bar's root.
struct BassStep {
  int row;
  char degree;
};
void WriteBass(ModPattern& pattern, int channel, int sample, std::string_view chords,
               const std::vector<BassStep>& steps);

// Broken chords, one note a row: `figure` gives, per row of a bar, an index into the chord's
// tones (counting up through further octaves), the root placed in octave 2.
void WriteArpeggio(ModPattern& pattern, int channel, int sample, std::string_view chords,
                   const std::vector<int>& figure, int volume = -1);

// Drum bars of 16 letters each; a letter's sample and volume come from `kit` ('.' is nothing).
struct DrumHit {
  char letter;
  int sample;
  int volume;
};
void WriteDrums(ModPattern& pattern, int channel, const std::vector<DrumHit>& kit,
                std::string_view bars);

// Volume slides down on the cells without an effect, rows `first` … 63, on every channel.
void FadeOut(ModPattern& pattern, int first, std::uint8_t perTick);

}  // namespace demo_disk
