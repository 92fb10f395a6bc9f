#pragma once
// Small MOD modules built in code: the 31-sample layout (with any signature at 1080) or the
// 15-sample layout, sample headers that may disagree with the data written, and patterns of
// cells given by sample, period, effect and parameter.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct ModCell {
  std::uint8_t sample = 0;   // 0 … 31
  std::uint16_t period = 0;  // 0 … 4095
  std::uint8_t effect = 0;   // 0 … 15
  std::uint8_t param = 0;
};

struct ModPattern {
  std::array<ModCell, 64 * 4> cells{};
  ModCell& At(int row, int channel) { return cells[row * 4 + (channel - 1)]; }  // channel 1 … 4
};

struct ModSample {
  std::vector<std::int8_t> data;             // written behind the patterns, as given
  std::optional<std::uint16_t> lengthWords;  // header length; default: data.size() / 2
  std::uint8_t volume = 64;
  std::uint16_t loopStartWords = 0;
  std::uint16_t loopLengthWords = 1;
};

struct ModModule {
  int sampleHeaders = 31;          // 31 or 15: the layout written
  std::string signature = "M.K.";  // 31-sample layout only
  std::vector<ModSample> samples;  // samples 1, 2, … (at most sampleHeaders)
  std::uint8_t songLength = 1;
  std::array<std::uint8_t, 128> orders{};
  std::vector<ModPattern> patterns;  // patterns 0, 1, … written in this order
};

// Byte offsets of the layout.
struct ModLayout {
  std::uint32_t songLengthOffset, orderOffset, patternOffset;
};
ModLayout LayoutOf(const ModModule& module);

std::vector<std::uint8_t> BuildMod(const ModModule& module);

// The offset of the sample data in the built file (behind the patterns written).
std::uint32_t SampleDataOffset(const ModModule& module);

// A short tune on four channels: a looped bass, a looped lead with slides, an unlooped drum and
// a chord voice; two patterns played in the order 0, 1, 0, 1, with speed and volume effects.
ModModule ExampleModule();

// A looped sample of `lengthBytes` bytes of one period of a sine of the given amplitude.
ModSample SineSample(std::uint16_t lengthBytes, int amplitude, std::uint8_t volume = 64);

}  // namespace fixtures
