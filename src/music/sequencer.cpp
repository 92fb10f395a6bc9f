// Sequencer and mixer, run from the timer interrupt once per output sample.
//
// MusicInterrupt: send the direct-output command, take the next mixed byte, send it, then count
// the tick countdown down. Every samplesPerTick interrupts a tick runs: it counts the speed
// countdown down and either applies the running effects (TickEffects) or, when the countdown
// reaches 0, reads the next row (ReadCell per channel). A row ends the pattern after its fourth
// cell in row 63, or at once after a cell with a position jump (B) or a pattern break (D); play
// then goes on at row 0 of the pattern at the next song position.
//
// The mixer works in blocks that never pass the next tick (the handler's mixed ahead, up to 256
// samples at a time; RenderSamples' straight into its buffer), channel by channel, with each
// stretch between two ends of a sample pass free of tests. The bytes are those of mixing every
// sample on its own.
//
// Past the song's last position, and for a position jump to or past the song's end, play
// starts again at position 0. A pattern number that names no pattern held (128 or more) plays
// as an empty pattern.
//
// Steps are 8.8 fixed point, stepNumerator div period; a quotient that does not fit 16 bits
// (period 1 at 8,000 Hz) is cut to FFFFh. The mixer relies on the loader's guarantee that every
// loop lies inside its sample's block (loopStart < loopEnd ≤ length, or no loop).

#include "music/sequencer.h"

#include <algorithm>

#include "music/mod_loader.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/ports.h"

namespace music {

SequencerState sequencer;
RowObserver rowObserver = nullptr;

namespace {

constexpr std::uint8_t kDirectOutput = 0x10;
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint16_t kPortamentoHighest = 113;  // shortest period a slide up reaches
constexpr std::uint16_t kPortamentoLowest = 856;   // longest period a slide down reaches
constexpr std::uint16_t kLastCellEnd = 1024;
constexpr std::uint16_t kRowBytes = kChannels * 4;

// Stands in for a pattern the song does not hold: 64 rows of empty cells.
constexpr std::array<std::uint8_t, kPatternBytes> kEmptyPattern{};

const std::uint8_t* PatternAtPosition(std::uint8_t position) {
  const std::uint8_t number = song.orderTable[position];
  if (number < kPatternSlots && song.patterns[number] != nullptr) return song.patterns[number];
  return kEmptyPattern.data();
}

std::uint16_t StepFor(std::uint16_t period) {
  return std::uint16_t(std::min<std::uint32_t>(sequencer.stepNumerator / period, 0xFFFF));
}

void StartSample(ChannelState& channel, std::uint8_t number) {
  const SampleInfo& info = song.sampleInfo[number];
  channel.end = info.length;
  channel.loopStart = info.loopStart;
  channel.loopEnd = info.loopEnd;
  channel.data = info.data;
  channel.position = 0;
}

// Samples left until the next tick, counting the current one: a countdown of 0 wraps and
// lasts 65,536 samples.
std::size_t SamplesToTick() {
  return sequencer.tickCountdown == 0 ? 0x10000 : sequencer.tickCountdown;
}

// kScaled[v][b]: the high byte of the signed 16-bit product of the sample byte b (as signed) and
// the volume v, so that scaling a byte is one load.
using ScaleTable = std::array<std::array<std::uint8_t, 256>, 256>;
constexpr ScaleTable MakeScaled() {
  ScaleTable table{};
  for (int v = 0; v < 256; ++v) {
    for (int b = 0; b < 256; ++b) table[v][b] = std::uint8_t((std::int8_t(b) * v) >> 8);
  }
  return table;
}
constexpr ScaleTable kScaled = MakeScaled();

// Adds one channel's share of `count` consecutive output samples (−32 … 31 each, modulo 256) to
// `out`. Between the samples whose step reaches the end of the pass the positions only grow by
// the step, so each stretch up to the next end runs without tests.
void MixChannelInto(ChannelState& channel, std::uint8_t* out, std::size_t count) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(channel.data);
  if (data == nullptr) return;
  const std::uint8_t* scaled = kScaled[channel.volume].data();
  const std::uint32_t step = channel.step;
  std::uint32_t position = channel.position;
  std::size_t i = 0;
  for (;;) {
    // Steps that stay below the end of the pass.
    const std::uint32_t endPosition = std::uint32_t(channel.end) << 8;
    std::size_t inside = count - i;
    if (position >= endPosition) {
      inside = 0;
    } else if (step != 0) {
      inside = std::min<std::size_t>(inside, (endPosition - 1 - position) / step);
    }
#pragma GCC unroll 4
    for (const std::size_t stop = i + inside; i < stop; ++i) {
      position += step;
      out[i] = std::uint8_t(out[i] + scaled[data[position >> 8]]);
    }
    if (i == count) break;
    // This sample's step reaches the end.
    if (channel.loopStart == 0) {
      channel.data = nullptr;
      break;
    }
    // The part of the step past the end is dropped; the fraction stays.
    channel.end = channel.loopEnd;
    position = (std::uint32_t(channel.loopStart) << 8) | ((position + step) & 0xFF);
    out[i] = std::uint8_t(out[i] + scaled[data[position >> 8]]);
    ++i;
  }
  channel.position = position;
}

// The mixer's output for `count` samples within one tick: 128 plus each channel's share.
void MixBlock(std::uint8_t* out, std::size_t count) {
  std::fill_n(out, count, std::uint8_t(128));
  for (ChannelState& channel : sequencer.channels) MixChannelInto(channel, out, count);
}

// The next output byte of the handler. The mixer works ahead in blocks that end at the next
// tick at the latest, so what a tick changes is heard from the sample after it, as when every
// sample is mixed on its own.
std::uint8_t NextMixedSample() {
  if (sequencer.mixedNext == sequencer.mixedCount) {
    const auto count = std::uint16_t(std::min(sequencer.mixed.size(), SamplesToTick()));
    MixBlock(sequencer.mixed.data(), count);
    sequencer.mixedCount = count;
    sequencer.mixedNext = 0;
  }
  return sequencer.mixed[sequencer.mixedNext++];
}

void NextPattern() {
  const int playedPositions = PlayedSongPositions(song);
  int next = sequencer.positionJump ? sequencer.jumpTarget : sequencer.songPosition + 1;
  if (next >= playedPositions) next = 0;
  sequencer.songPosition = std::uint8_t(next);
  sequencer.currentPattern = PatternAtPosition(sequencer.songPosition);
  sequencer.cellCursor = 0;
}

void ReadRow() {
  if (rowObserver != nullptr)
    rowObserver(sequencer.songPosition, std::uint8_t(sequencer.cellCursor / kRowBytes));
  sequencer.speedCountdown = sequencer.speed;
  sequencer.patternEnded = false;
  sequencer.positionJump = false;
  for (int channel = 1; channel <= kChannels && !sequencer.patternEnded; ++channel) {
    ReadCell(channel);
  }
  if (sequencer.cellCursor >= kLastCellEnd) sequencer.patternEnded = true;
  if (sequencer.patternEnded) NextPattern();
}

// A tick: the running effects, or every speed-th tick the next row.
void Tick() {
  sequencer.tickCountdown = sequencer.samplesPerTick;
  if (--sequencer.speedCountdown != 0) {
    for (int channel = 1; channel <= kChannels; ++channel) TickEffects(channel);
    return;
  }
  ReadRow();
}

// The sequencer's share of `count` interrupts, the last of which may end the tick countdown.
inline void CountSamples(std::size_t count) {
  sequencer.tickCountdown = std::uint16_t(sequencer.tickCountdown - count);
  if (sequencer.tickCountdown == 0) Tick();
}

void ApplyRowEffect(ChannelState& channel) {
  const std::uint8_t x = channel.effectParam;
  switch (channel.effect) {
    case kSetVolume:
      channel.volume = std::min(x, kMaxVolume);
      channel.defaultVolume = channel.volume;
      break;
    case kSetSpeed:
      if (x != 0) {
        sequencer.speed = x;
        sequencer.speedCountdown = x;
      }
      break;
    case kPatternBreak:
      sequencer.patternEnded = true;
      break;
    case kPositionJump:
      sequencer.patternEnded = true;
      sequencer.positionJump = true;
      sequencer.jumpTarget = x;
      break;
    default:
      break;
  }
}

}  // namespace

void MusicInterrupt() {
  const bool commandSent = OutputSampleByte(kDirectOutput);
  const std::uint8_t sample = NextMixedSample();
  // Without its command the byte would reach the DSP as a command of its own.
  if (commandSent) OutputSampleByte(sample);
  CountSamples(1);
  platform::PortOut(kPicCommandPort, kEndOfInterrupt);
}

void ReadCell(int channelNumber) {
  ChannelState& channel = sequencer.channels[channelNumber - 1];
  const std::uint8_t* cell = sequencer.currentPattern + sequencer.cellCursor;
  sequencer.cellCursor += 4;
  const std::uint16_t period = std::uint16_t(((cell[0] & 0x0F) << 8) | cell[1]);
  const std::uint8_t sampleNumber = std::uint8_t((cell[0] & 0x10) | (cell[2] >> 4));

  if (period != 0) {
    channel.period = period;
    channel.step = StepFor(period);
    channel.position &= ~0xFFu;  // the fraction of the position starts at 0
    if (sampleNumber != 0) {
      channel.sampleNumber = sampleNumber;
      channel.volume = std::min(song.sampleInfo[sampleNumber].volume, kMaxVolume);
      channel.defaultVolume = channel.volume;
      StartSample(channel, sampleNumber);
    } else if (channel.sampleNumber != 0) {
      StartSample(channel, channel.sampleNumber);
    }
  } else if (sampleNumber != 0) {
    channel.sampleNumber = sampleNumber;
    channel.volume = channel.defaultVolume;
  }

  channel.effect = cell[2] & 0x0F;
  channel.effectParam = cell[3];
  ApplyRowEffect(channel);
}

void TickEffects(int channelNumber) {
  ChannelState& channel = sequencer.channels[channelNumber - 1];
  const std::uint8_t x = channel.effectParam;
  switch (channel.effect) {
    case kPortamentoUp: {
      const std::int16_t slid = std::int16_t(channel.period - x);
      channel.period =
          slid <= std::int16_t(kPortamentoHighest) ? kPortamentoHighest : std::uint16_t(slid);
      channel.step = StepFor(channel.period);
      break;
    }
    case kPortamentoDown:
      channel.period = std::min<std::uint16_t>(channel.period + x, kPortamentoLowest);
      if (channel.period != 0) channel.step = StepFor(channel.period);
      break;
    case kVolumeSlide: {
      const std::uint8_t down = x & 0x0F;
      if (down != 0) {
        channel.volume = channel.volume > down ? std::uint8_t(channel.volume - down) : 0;
      } else {
        channel.volume = std::min<std::uint8_t>(channel.volume + (x >> 4), kMaxVolume);
      }
      break;
    }
    default:
      break;
  }
}

void SetSongStart() {
  sequencer.songPosition = 0;
  sequencer.currentPattern = PatternAtPosition(0);
  sequencer.cellCursor = 0;
  sequencer.tickCountdown = 1;
  sequencer.mixedNext = sequencer.mixedCount = 0;
  for (ChannelState& channel : sequencer.channels) {
    channel.sampleNumber = 0;
    channel.volume = 64;
    channel.data = nullptr;
    channel.step &= 0x00FF;  // only the whole-byte part starts at 0
  }
}

void RenderSamples(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    const std::size_t block = std::min(count, SamplesToTick());
    MixBlock(out, block);
    CountSamples(block);
    out += block;
    count -= block;
  }
}

}  // namespace music
