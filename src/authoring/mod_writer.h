#pragma once
// Writer of four-channel 31-sample "M.K." modules, as the program's MOD loader reads them:
// the song title, 31 sample headers (lengths and loops in words), the order table, 64-row
// patterns of four cells, then the signed 8-bit sample data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/image.h"

namespace authoring {

struct ModSample {
  std::string name;               // at most 22 characters are stored
  std::vector<std::int8_t> data;  // even length, at most 65,534 bytes
  std::uint8_t volume = 64;       // 0 … 64
  std::size_t loopStart = 0;      // bytes, even; with loopLength 0 the sample plays once
  std::size_t loopLength = 0;     // bytes, even
};

// Effect commands the player knows.
enum ModEffect : std::uint8_t {
  kNoEffect = 0x0,
  kPortamentoUp = 0x1,
  kPortamentoDown = 0x2,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kSetSpeed = 0xF,
};

struct ModCell {
  std::uint8_t sample = 0;   // 1 … 31, 0 for none
  std::uint16_t period = 0;  // 0 for no note
  std::uint8_t effect = kNoEffect;
  std::uint8_t parameter = 0;
};

inline constexpr int kModChannels = 4;
inline constexpr int kModRows = 64;
using ModPattern = std::array<std::array<ModCell, kModChannels>, kModRows>;

struct Module {
  std::string title;                 // at most 20 characters are stored
  std::vector<ModSample> samples;    // at most 31; sample number n is samples[n − 1]
  std::vector<ModPattern> patterns;  // at most 128
  std::vector<std::uint8_t> order;   // 1 … 128 song positions
};

// Throws std::invalid_argument when the module breaks one of the limits above.
Bytes EncodeMod(const Module& module);

// The Amiga period of a note name such as "C-2", "F#1" or "A-3" (octaves 1 … 3; C-2 is 428).
// Throws std::invalid_argument for anything else.
std::uint16_t NotePeriod(std::string_view note);
// The period of semitone `semitone` counted from C-1 (0 … 35).
std::uint16_t PeriodOfSemitone(int semitone);

}  // namespace authoring
