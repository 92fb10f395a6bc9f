/*
 * Turns short texts and lists (chord names, note lengths, bass steps, drum letters) into cells of
 * a tracker pattern. The chord writers take one chord per bar, parse it, move its root into the
 * range of their instrument and write through PutNote. All writing passes through Cell, which
 * checks row and channel. A cell holds a single effect: a note with a volume overwrites it,
 * PutEffect refuses a second one, and FadeOut fills only free cells, so fades belong after
 * everything else.
 */
#include "demo_disk/song_writing.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace demo_disk {
namespace {

// Semitones count from C-1 as 0, so B-3 is 2 * 12 + 11.
constexpr int kPeriodTableTop = 35;  // B-3

int RootOf(std::string_view name, std::size_t& used) {
  // The position of a letter is its semitone above C, with blanks standing for the black keys: E
  // is 4, F is 5. A blank would therefore be found too, and is refused separately.
  static constexpr std::string_view kLetters = "C D EF G A B";
  const std::size_t letter = name.empty() ? std::string_view::npos : kLetters.find(name[0]);
  if (letter == std::string_view::npos || name[0] == ' ')
    throw std::invalid_argument("not a chord: " + std::string(name));
  int root = int(letter);
  used = 1;
  if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) {
    root += name[1] == '#' ? 1 : -1;
    used = 2;
  }
  // Wraps round the octave: Cb gives -1 and becomes 11, B# gives 12 and becomes 0.
  return (root + 12) % 12;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Rows count from 0 but channels from 1, and anything outside the pattern throws.
ModCell& Cell(ModPattern& pattern, int row, int channel) {
  if (row < 0 || row >= authoring::kModRows || channel < 1 || channel > authoring::kModChannels)
    throw std::out_of_range("row " + std::to_string(row) + " channel " + std::to_string(channel));
  return pattern[std::size_t(row)][std::size_t(channel - 1)];
}

// The semitone (from C-1) of `root` between `lowest` and `lowest` + 11.
int PlaceRoot(int root, int lowest) { return lowest + (root - lowest % 12 + 12) % 12; }

}  // namespace

// The quality is compared as a whole: Ebm7 has root 3 and the rest "m7". The last number of each
// chord is the index by which WriteChords picks its sample, so the numbering must match the order
// of that list.
Chord ParseChord(std::string_view name) {
  std::size_t used = 0;
  Chord chord;
  chord.root = RootOf(name, used);
  const std::string_view quality = name.substr(used);
  if (quality.empty())
    chord = {chord.root, {0, 4, 7}, 0};
  else if (quality == "m")
    chord = {chord.root, {0, 3, 7}, 1};
  else if (quality == "7")
    chord = {chord.root, {0, 4, 7, 10}, 2};
  else if (quality == "maj7")
    chord = {chord.root, {0, 4, 7, 11}, 3};
  else if (quality == "m7")
    chord = {chord.root, {0, 3, 7, 10}, 4};
  else
    throw std::invalid_argument("unknown chord quality: " + std::string(name));
  return chord;
}

std::vector<Chord> ParseChords(std::string_view names) {
  std::vector<Chord> chords;
  for (const std::string& word : Words(names)) chords.push_back(ParseChord(word));
  return chords;
}

// A negative volume leaves the effect of the cell as it was; any other replaces it without a
// check.
void PutNote(ModPattern& pattern, int row, int channel, int sample, int semitone, int volume) {
  ModCell& cell = Cell(pattern, row, channel);
  cell.sample = std::uint8_t(sample);
  cell.period = authoring::PeriodOfSemitone(semitone);
  if (volume >= 0) cell.effect = authoring::kSetVolume, cell.parameter = std::uint8_t(volume);
}

void PutEffect(ModPattern& pattern, int row, int channel, std::uint8_t effect,
               std::uint8_t parameter) {
  ModCell& cell = Cell(pattern, row, channel);
  if (cell.effect != authoring::kNoEffect || cell.parameter != 0)
    throw std::logic_error("two effects on row " + std::to_string(row));
  cell.effect = effect;
  cell.parameter = parameter;
}

// Each word is a note, a colon and a length in rows: lengths 4, 2 and 2 start at rows 0, 4 and 6.
void WriteMelody(ModPattern& pattern, int channel, int sample, std::string_view score, int volume) {
  int row = 0;
  for (const std::string& word : Words(score)) {
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("no length in " + word);
    const std::string note = word.substr(0, colon);
    if (note == "r") {
      // A rest sets the volume to 0, since an empty cell would let the previous note sound on.
      PutEffect(pattern, row, channel, authoring::kSetVolume, 0);
    } else {
      ModCell& cell = Cell(pattern, row, channel);
      cell.sample = std::uint8_t(sample);
      cell.period = authoring::NotePeriod(note);
      if (volume >= 0) cell.effect = authoring::kSetVolume, cell.parameter = std::uint8_t(volume);
    }
    row += std::stoi(word.substr(colon + 1));
  }
  // Catches a last note that runs over the end; one that starts beyond it has already failed in
  // Cell. Ending exactly at the end is allowed.
  if (row > authoring::kModRows) throw std::invalid_argument("melody longer than a pattern");
}

// A single note per hit: the chord's quality chooses the sample, its root the pitch, from F-1 to
// E-2. A quality without an entry in samples throws.
void WriteChords(ModPattern& pattern, int channel, const std::vector<int>& samples,
                 std::string_view chords, const std::vector<int>& rowsInBar) {
  const std::vector<Chord> bars = ParseChords(chords);
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    for (int row : rowsInBar) {
      PutNote(pattern, int(bar) * kRowsPerBar + row, channel,
              samples.at(std::size_t(bars[bar].quality)), PlaceRoot(bars[bar].root, 5));
    }
  }
}

void WriteBass(ModPattern& pattern, int channel, int sample, std::string_view chords,
               const std::vector<BassStep>& steps) {
  const std::vector<Chord> bars = ParseChords(chords);
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    const int root = PlaceRoot(bars[bar].root, 4);
    // After the last bar comes the first again, so that an approach note also fits a repeated
    // pattern.
    const int nextRoot = PlaceRoot(bars[(bar + 1) % bars.size()].root, 4);
    for (const BassStep& step : steps) {
      int semitone = root;
      switch (step.degree) {
        case 'O':
          semitone = root + 12;
          break;
        case 'F':
          semitone = root + 7;
          break;
        case 'T':
          semitone = root + bars[bar].intervals[1];
          break;
        case 'A':
          // A semitone below the next root, leading into it: before a bar of F, placed at 5, this
          // is 4.
          semitone = nextRoot - 1;
          break;
        default:
          break;
      }
      PutNote(pattern, int(bar) * kRowsPerBar + step.row, channel, sample, semitone);
    }
  }
}

void WriteArpeggio(ModPattern& pattern, int channel, int sample, std::string_view chords,
                   const std::vector<int>& figure, int volume) {
  const std::vector<Chord> bars = ParseChords(chords);
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    const Chord& chord = bars[bar];
    const int root = PlaceRoot(chord.root, 12);
    for (std::size_t row = 0; row < figure.size(); ++row) {
      const int tone = figure[row];
      if (tone < 0) continue;
      const int size = int(chord.intervals.size());
      // Tones beyond the chord go on an octave higher: in a major triad tone 4 is 4 + 12 = 16
      // above the root. On A, at 21, that makes 37, which the loop below brings down to 25.
      int semitone = root + chord.intervals[std::size_t(tone % size)] + 12 * (tone / size);
      while (semitone > kPeriodTableTop) semitone -= 12;
      PutNote(pattern, int(bar) * kRowsPerBar + int(row), channel, sample, semitone, volume);
    }
  }
}

// One character per row, with '.' leaving the row alone. If a letter occurs twice in the kit, the
// later entry counts.
void WriteDrums(ModPattern& pattern, int channel, const std::vector<DrumHit>& kit,
                std::string_view bars) {
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (bars[i] == '.') continue;
    const DrumHit* hit = nullptr;
    for (const DrumHit& candidate : kit) {
      if (candidate.letter == bars[i]) hit = &candidate;
    }
    if (!hit) throw std::invalid_argument(std::string("no drum for the letter ") + bars[i]);
    PutNote(pattern, int(i), channel, hit->sample, 12, hit->volume);  // at C-2, as recorded
  }
}

void FadeOut(ModPattern& pattern, int first, std::uint8_t perTick) {
  for (int row = first; row < authoring::kModRows; ++row) {
    for (int channel = 1; channel <= authoring::kModChannels; ++channel) {
      ModCell& cell = Cell(pattern, row, channel);
      if (cell.effect == authoring::kNoEffect && cell.parameter == 0) {
        cell.effect = authoring::kVolumeSlide;
        // Only the low half, the downward speed of a volume slide, is kept; bits in the upper half
        // would ask for an upward slide.
        cell.parameter = perTick & 0x0F;
      }
    }
  }
}

}  // namespace demo_disk
