#pragma once
// The song in memory and its loader: a four-channel MOD module with 31 or 15 sample headers is
// read whole into heap blocks before playback starts; the timer interrupt only reads them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/short_string.h"

namespace music {

inline constexpr int kSampleSlots = 31;
inline constexpr int kSongPositions = 128;
inline constexpr int kPatternSlots = 128;
inline constexpr std::uint16_t kPatternBytes = 1024;
inline constexpr std::uint16_t kHeaderBlockBytes = 4096;

struct SampleInfo {
  std::uint16_t length = 0;     // sample bytes held: the size of `data`
  std::uint8_t volume = 0;      // 0 … 64
  std::uint16_t loopStart = 0;  // byte offset; 0: the sample does not loop
  std::uint16_t loopEnd = 0;    // byte offset, exclusive
  std::int8_t* data = nullptr;  // none: the sample is silent
};

struct Song {
  std::uint8_t* headerBlock = nullptr;  // the file's first 4096 bytes
  std::uint8_t sampleCount = 0;         // of the layout: 31 or 15
  std::uint8_t songLength = 0;
  std::array<SampleInfo, kSampleSlots + 1> sampleInfo{};  // samples 1 … 31; [0] unused
  std::array<std::uint8_t, kSongPositions> orderTable{};
  std::array<std::uint8_t*, kPatternSlots> patterns{};  // 1024-byte blocks, or none
};

extern Song song;

// The order-table positions the song plays: its length byte, at most the table's 128.
inline int PlayedSongPositions(const Song& played) {
  return std::min<int>(played.songLength, kSongPositions);
}

// 0 loaded; 1 the file cannot be opened; 2 not enough memory. After 1 or 2 nothing is held.
std::uint8_t LoadModule(const platform::String255& fileName);
// The highest order-table byte of headerBlock plus one (0 while no header is held). Order
// bytes of 128 or more give counts above 128; only patterns 0 … 127 are ever held.
std::uint16_t CountPatterns();
// The probe of the song just loaded from a file of `fileSizeBytes`: what would play wrong or not
// at all (another channel count, patterns past the table, a file shorter than its patterns and
// samples), one English sentence each; none for a good module.
std::vector<std::string> LoadedModuleProblems(std::size_t fileSizeBytes);

// What the song just loaded says of itself: its title and its samples' names (the header's texts,
// CP437, cut at the first NUL, trailing blanks removed), one name per sample slot of its layout.
struct ModuleTexts {
  std::string title;
  std::vector<std::string> sampleNames;
};
ModuleTexts LoadedModuleTexts();

// Releases every pattern (127 down to 0), every sample (31 down to 1), then headerBlock.
void ReleaseSong();

}  // namespace music
