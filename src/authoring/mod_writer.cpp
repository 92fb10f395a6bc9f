/*
 * Turns a song held in memory into the bytes of a MOD file, and note names into the periods its
 * cells carry. EncodeMod checks the counts, the order table and the samples before it writes a
 * byte, then appends the parts in file order, since their sizes alone tell a reader where the next
 * one starts. The note helpers share no state with it; they give the value for a cell's period.
 */
#include "authoring/mod_writer.h"

#include <algorithm>
#include <stdexcept>

namespace authoring {
namespace {

// The standard periods of octaves 1 to 3 (finetune 0), C to B.
constexpr std::uint16_t kPeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

constexpr int kSampleSlots = 31;
// Lengths are stored as 16-bit counts of words; this is 32,767 of them.
constexpr std::size_t kMaxSampleBytes = 65'534;

void AppendWordBig(Bytes& out, std::size_t value) {
  out.push_back(std::uint8_t(value >> 8));
  out.push_back(std::uint8_t(value));
}

void AppendText(Bytes& out, std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}

// The header stores lengths and loops halved, so an odd value would lose a byte there.
void CheckSample(const ModSample& sample) {
  const bool even =
      sample.data.size() % 2 == 0 && sample.loopStart % 2 == 0 && sample.loopLength % 2 == 0;
  if (!even || sample.data.size() > kMaxSampleBytes || sample.volume > 64 ||
      sample.loopStart + sample.loopLength > sample.data.size()) {
    throw std::invalid_argument("sample \"" + sample.name +
                                "\" has an odd or too long length or loop");
  }
}

// A used slot and an empty one both take 30 bytes, which keeps the order table at a fixed offset.
void AppendSampleHeader(Bytes& out, const ModSample* sample) {
  if (!sample) {
    AppendText(out, "", 22);
    out.insert(out.end(), {0, 0, 0, 64, 0, 0, 0, 1});
    return;
  }
  AppendText(out, sample->name, 22);
  AppendWordBig(out, sample->data.size() / 2);
  out.push_back(0);  // finetune
  out.push_back(sample->volume);
  if (sample->loopLength == 0) {
    AppendWordBig(out, 0);
    AppendWordBig(out, 1);  // one word: the sample plays once
  } else {
    AppendWordBig(out, sample->loopStart / 2);
    AppendWordBig(out, sample->loopLength / 2);
  }
}

// Splits the sample number around the 12-bit period: sample 17, period 428 (1ACh), effect Ch and
// parameter 20h give 11h ACh 1Ch 20h. Higher bits of period and effect are cut off.
void AppendCell(Bytes& out, const ModCell& cell) {
  out.push_back(std::uint8_t((cell.sample & 0x10) | ((cell.period >> 8) & 0x0F)));
  out.push_back(std::uint8_t(cell.period));
  out.push_back(std::uint8_t(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
  out.push_back(cell.parameter);
}

}  // namespace

Bytes EncodeMod(const Module& module) {
  if (module.samples.size() > kSampleSlots || module.patterns.empty() ||
      module.patterns.size() > 128 || module.order.empty() || module.order.size() > 128) {
    throw std::invalid_argument("a module holds 1 to 128 patterns and positions, 31 samples");
  }
  for (std::uint8_t pattern : module.order) {
    if (pattern >= module.patterns.size())
      throw std::invalid_argument("order names a missing pattern");
  }
  for (const ModSample& sample : module.samples) CheckSample(sample);
  Bytes out;
  AppendText(out, module.title, 20);
  for (int n = 0; n < kSampleSlots; ++n) {
    AppendSampleHeader(out,
                       n < int(module.samples.size()) ? &module.samples[std::size_t(n)] : nullptr);
  }
  out.push_back(std::uint8_t(module.order.size()));
  out.push_back(127);  // restart byte, unused
  // The table is 128 bytes whatever the song's length; the zeros filling it cannot raise the
  // highest pattern number, from which a loader works out how many patterns follow.
  for (int position = 0; position < 128; ++position) {
    out.push_back(position < int(module.order.size()) ? module.order[std::size_t(position)] : 0);
  }
  out.insert(out.end(), {'M', '.', 'K', '.'});
  // Only the patterns up to the highest one named in the order are stored.
  const int stored = *std::max_element(module.order.begin(), module.order.end()) + 1;
  for (int p = 0; p < stored; ++p) {
    for (const auto& row : module.patterns[std::size_t(p)]) {
      for (const ModCell& cell : row) AppendCell(out, cell);
    }
  }
  for (const ModSample& sample : module.samples) {
    for (std::int8_t value : sample.data) out.push_back(std::uint8_t(value));
  }
  return out;
}

std::uint16_t PeriodOfSemitone(int semitone) {
  if (semitone < 0 || semitone >= 36) throw std::invalid_argument("note outside octaves 1 to 3");
  return kPeriods[semitone];
}

// "F#1" is name 6 of the first octave, semitone 6, period 604; "A-3" is 2 × 12 + 9 = 33, period
// 127. Lower case and flats match no name and are refused.
std::uint16_t NotePeriod(std::string_view note) {
  static constexpr std::string_view kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                  "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note.size() == 3 && note[2] >= '1' && note[2] <= '3') {
    for (int i = 0; i < 12; ++i) {
      if (note.substr(0, 2) == kNames[i]) return PeriodOfSemitone((note[2] - '1') * 12 + i);
    }
  }
  throw std::invalid_argument("not a note: " + std::string(note));
}

}  // namespace authoring
