#include "mod_fixture.h"

#include <algorithm>
#include <cmath>

namespace fixtures {
namespace {

void PutWord(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value) {
  file[offset] = std::uint8_t(value >> 8);
  file[offset + 1] = std::uint8_t(value & 0xFF);
}

void PutCell(std::vector<std::uint8_t>& file, std::size_t offset, const ModCell& cell) {
  file[offset] = std::uint8_t((cell.sample & 0x10) | ((cell.period >> 8) & 0x0F));
  file[offset + 1] = std::uint8_t(cell.period & 0xFF);
  file[offset + 2] = std::uint8_t(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F));
  file[offset + 3] = cell.param;
}

}  // namespace

ModLayout LayoutOf(const ModModule& module) {
  if (module.sampleHeaders == 15) return {470, 472, 600};
  return {950, 952, 1084};
}

std::uint32_t SampleDataOffset(const ModModule& module) {
  return LayoutOf(module).patternOffset + 1024u * std::uint32_t(module.patterns.size());
}

std::vector<std::uint8_t> BuildMod(const ModModule& module) {
  const ModLayout layout = LayoutOf(module);
  std::vector<std::uint8_t> file(SampleDataOffset(module), 0);
  const char title[] = "diskmag fixture";
  std::copy(title, title + sizeof title - 1, file.begin());

  for (std::size_t i = 0; i < module.samples.size(); ++i) {
    const ModSample& sample = module.samples[i];
    const std::size_t header = 20 + 30 * i;
    file[header] = std::uint8_t('a' + i % 26);  // a name
    PutWord(file, header + 22, sample.lengthWords.value_or(std::uint16_t(sample.data.size() / 2)));
    file[header + 25] = sample.volume;
    PutWord(file, header + 26, sample.loopStartWords);
    PutWord(file, header + 28, sample.loopLengthWords);
  }
  file[layout.songLengthOffset] = module.songLength;
  file[layout.songLengthOffset + 1] = 0x7F;
  std::copy(module.orders.begin(), module.orders.end(), file.begin() + layout.orderOffset);
  if (module.sampleHeaders == 31) {
    for (std::size_t i = 0; i < 4 && i < module.signature.size(); ++i)
      file[1080 + i] = std::uint8_t(module.signature[i]);
  }
  for (std::size_t p = 0; p < module.patterns.size(); ++p) {
    for (std::size_t c = 0; c < module.patterns[p].cells.size(); ++c) {
      PutCell(file, layout.patternOffset + 1024 * p + 4 * c, module.patterns[p].cells[c]);
    }
  }
  for (const ModSample& sample : module.samples) {
    for (std::int8_t value : sample.data) file.push_back(std::uint8_t(value));
  }
  return file;
}

ModSample SineSample(std::uint16_t lengthBytes, int amplitude, std::uint8_t volume) {
  ModSample sample;
  sample.volume = volume;
  for (std::uint16_t i = 0; i < lengthBytes; ++i) {
    sample.data.push_back(
        std::int8_t(std::lround(amplitude * std::sin(2 * M_PI * i / lengthBytes))));
  }
  sample.loopStartWords = 0;
  sample.loopLengthWords = std::uint16_t(lengthBytes / 2);
  return sample;
}

ModModule ExampleModule() {
  ModModule module;
  // 1: bass, a looped square wave of 32 bytes.
  ModSample bass;
  for (int i = 0; i < 32; ++i) bass.data.push_back(std::int8_t(i < 16 ? 90 : -90));
  bass.volume = 40;
  bass.loopLengthWords = 16;
  // 2: lead, a looped sine of 64 bytes.
  ModSample lead = SineSample(64, 110, 48);
  // 3: drum, 2,000 bytes of decaying noise, no loop.
  ModSample drum;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int noise = int((seed >> 16) & 0xFF) - 128;
    drum.data.push_back(std::int8_t(noise * (2000 - i) / 2000));
  }
  drum.volume = 64;
  drum.loopLengthWords = 1;
  // 4: chord voice, a looped sine of 32 bytes with its loop from byte 2 on.
  ModSample chord = SineSample(32, 80, 30);
  chord.loopStartWords = 1;
  chord.loopLengthWords = 15;
  module.samples = {bass, lead, drum, chord};

  const std::uint16_t bassLine[4] = {428, 428, 320, 360};
  const std::uint16_t melody[8] = {214, 190, 170, 160, 170, 190, 214, 254};
  module.patterns.resize(2);
  for (int p = 0; p < 2; ++p) {
    ModPattern& pattern = module.patterns[std::size_t(p)];
    for (int row = 0; row < 64; row += 8) {
      pattern.At(row, 1) = {1, bassLine[(row / 16 + p) % 4], 0, 0};
      pattern.At(row + 4, 1) = {0, bassLine[(row / 16 + p) % 4], 0, 0};
    }
    for (int row = 0; row < 64; row += 4) {
      pattern.At(row, 2) = {2, melody[(row / 4 + 3 * p) % 8], 0, 0};
      pattern.At(row + 2, 2) = {0, 0, p == 0 ? std::uint8_t(0x1) : std::uint8_t(0x2), 2};
    }
    for (int row = 0; row < 64; row += 16) {
      pattern.At(row, 3) = {3, 428, 0, 0};
      pattern.At(row + 8, 3) = {3, 214, 0xC, 40};
    }
    pattern.At(0, 4) = {4, 320, 0, 0};
    pattern.At(32, 4) = {4, 285, 0xA, 0x01};
    pattern.At(48, 4) = {0, 0, 0xA, 0x20};
  }
  module.patterns[0].At(0, 1).effect = 0xF;
  module.patterns[0].At(0, 1).param = 5;
  module.orders = {0, 1, 0, 1};
  module.songLength = 4;
  return module;
}

}  // namespace fixtures
