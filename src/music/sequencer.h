#pragma once
// The timer-interrupt side of playback: the sequencer that reads the song's rows and runs its
// effects, and the four-channel mixer whose bytes go to the DSP.

#include <array>
#include <cstddef>
#include <cstdint>

namespace music {

// The effects the sequencer plays (a cell's effect nibble); it passes over every other one.
inline constexpr std::uint8_t kPortamentoUp = 0x1;
inline constexpr std::uint8_t kPortamentoDown = 0x2;
inline constexpr std::uint8_t kVolumeSlide = 0xA;
inline constexpr std::uint8_t kPositionJump = 0xB;
inline constexpr std::uint8_t kSetVolume = 0xC;
inline constexpr std::uint8_t kPatternBreak = 0xD;
inline constexpr std::uint8_t kSetSpeed = 0xF;
inline constexpr std::array<std::uint8_t, 7> kPlayedEffects{
    kPortamentoUp, kPortamentoDown, kVolumeSlide, kPositionJump,
    kSetVolume,    kPatternBreak,   kSetSpeed};

inline constexpr int kChannels = 4;

struct ChannelState {
  std::uint8_t sampleNumber = 0;   // 1 … 31; 0: none yet
  std::uint8_t volume = 0;         // 0 … 64
  std::uint8_t defaultVolume = 0;  // restored by a cell that names a sample without a note
  std::uint16_t period = 0;
  std::uint16_t step = 0;  // 8.8 fixed point: sample bytes per output sample
  // The byte offset of the current byte (bits 8 … 23) and its fraction in 1/256 byte (bits
  // 0 … 7) as one fixed-point number: one addition of `step` moves both, carry and all.
  std::uint32_t position = 0;
  std::uint16_t end = 0;        // exclusive end of the current pass
  std::uint16_t loopStart = 0;  // 0: no loop
  std::uint16_t loopEnd = 0;
  const std::int8_t* data = nullptr;  // none: the channel is silent
  std::uint8_t effect = 0;
  std::uint8_t effectParam = 0;
};

struct SequencerState {
  // Timing values, fixed for the song.
  std::uint16_t timerDivisor = 0;
  std::uint16_t samplesPerTick = 0;
  std::uint32_t stepNumerator = 0;

  std::uint8_t songPosition = 0;
  const std::uint8_t* currentPattern = nullptr;
  std::uint16_t cellCursor = 0;
  std::uint8_t speed = 6;           // ticks per row
  std::uint8_t speedCountdown = 6;  // ticks left until the next row
  std::uint16_t tickCountdown = 0;  // output samples left until the next tick

  // Set by the cells of the row being read.
  bool patternEnded = false;
  bool positionJump = false;
  std::uint8_t jumpTarget = 0;

  std::array<ChannelState, kChannels> channels{};

  // The handler's output mixed ahead, never past the next tick: bytes mixedNext … mixedCount − 1
  // are the next interrupts' samples.
  std::array<std::uint8_t, 256> mixed{};
  std::uint16_t mixedNext = 0;
  std::uint16_t mixedCount = 0;
};

extern SequencerState sequencer;

// Watches the song from outside the program: called at every row tick, before the row's cells are
// read, with the song position and the row (0 … 63) about to be played. None by default.
using RowObserver = void (*)(std::uint8_t songPosition, std::uint8_t row);
extern RowObserver rowObserver;

// Timer interrupt handler: one output sample to the DSP, the sequencer's bookkeeping, and the
// end of interrupt as its last act.
void MusicInterrupt();

// One cell of the current row for channel 1 … 4.
void ReadCell(int channel);
// The running effect of channel 1 … 4 for one tick.
void TickEffects(int channel);

// The song's start state: position 0, its pattern, cell 0, a tick at the first interrupt,
// nothing mixed ahead, and four silent channels with volume 64.
void SetSongStart();

// The mixer and the sequencer's bookkeeping of `count` interrupts without the port traffic:
// fills `out` with what the handler would send to the DSP (tests and benchmarks; it does not
// take the handler's samples mixed ahead, so the two are not used on one song without a
// SetSongStart in between).
void RenderSamples(std::uint8_t* out, std::size_t count);

}  // namespace music
