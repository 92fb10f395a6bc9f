#include "platform/vga_memory.h"

#include "platform/memory.h"
#include "platform/vga_graphics.h"
#include "platform/vga_sequencer.h"

namespace platform {
namespace {

constexpr std::uint32_t kVideoLinear = 0xA0000, kTextLinear = 0xB8000;

VgaMemoryState memory;

std::uint8_t ReadA000(std::uint32_t linear) {
  return ReadVideoMemory(std::uint16_t(linear - kVideoLinear));
}

void WriteA000(std::uint32_t linear, std::uint8_t value) {
  WriteVideoMemory(std::uint16_t(linear - kVideoLinear), value);
}

void WriteA000Block(std::uint32_t linear, const std::uint8_t* source, std::size_t count) {
  std::uint16_t offset = std::uint16_t(linear - kVideoLinear);
  for (std::size_t i = 0; i < count; ++i) WriteVideoMemory(offset++, source[i]);
}

std::uint8_t ReadText(std::uint32_t linear) { return memory.text[linear - kTextLinear]; }

void WriteText(std::uint32_t linear, std::uint8_t value) {
  memory.text[linear - kTextLinear] = value;
}

void WriteTextBlock(std::uint32_t linear, const std::uint8_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count && linear - kTextLinear + i < kTextMemoryBytes; ++i) {
    memory.text[linear - kTextLinear + i] = source[i];
  }
}

}  // namespace

VgaMemoryState& VgaMemory() { return memory; }

void ClaimVgaMemory() {
  memory.planes.fill(0);
  memory.latches = 0;
  memory.text.fill(0);
  memory.font.fill(0);
  ClaimMemory(kVideoLinear, kVideoLinear + kPlaneBytes - 1, {ReadA000, WriteA000, WriteA000Block});
  ClaimMemory(kTextLinear, kTextLinear + kTextMemoryBytes - 1,
              {ReadText, WriteText, WriteTextBlock});
}

std::uint8_t ReadVideoMemory(std::uint16_t offset) {
  const bool chained = ChainFour();
  memory.latches = memory.planes[chained ? offset & 0xFFFC : offset];
  return GraphicsReadData(memory.latches, chained ? offset & 3 : ReadMapSelect());
}

void WriteVideoMemory(std::uint16_t offset, std::uint8_t value) {
  std::uint8_t planes = MapMask();
  std::uint32_t address = offset;
  if (ChainFour()) {
    planes &= std::uint8_t(1 << (offset & 3));
    address &= 0xFFFC;
  }
  const std::uint32_t enabled = ExpandPlaneBits(planes);
  std::uint32_t& word = memory.planes[address];
  word = (word & ~enabled) | (GraphicsWriteData(value, memory.latches) & enabled);
}

}  // namespace platform
