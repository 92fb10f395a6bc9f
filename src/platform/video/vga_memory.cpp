#include "platform/video/vga_memory.h"

#include <bit>
#include <cstring>

#include "platform/pc/memory.h"
#include "platform/video/vga_graphics.h"
#include "platform/video/vga_sequencer.h"

namespace platform {
namespace {

constexpr std::uint32_t kVideoLinear = 0xA0000, kTextLinear = 0xB8000;

VgaMemoryState memory;

// ExpandPlaneBits of every map mask, for the byte writes.
constexpr std::array<std::uint32_t, 16> kPlaneWords = [] {
  std::array<std::uint32_t, 16> words{};
  for (int planes = 0; planes < 16; ++planes) words[planes] = ExpandPlaneBits(std::uint8_t(planes));
  return words;
}();

std::uint8_t ReadA000(std::uint32_t linear) {
  return ReadVideoMemory(std::uint16_t(linear - kVideoLinear));
}

void WriteA000(std::uint32_t linear, std::uint8_t value) {
  WriteVideoMemory(std::uint16_t(linear - kVideoLinear), value);
}

// True when a processor byte reaches the planes the map mask enables unchanged: write mode 0
// without set/reset, rotation or logical function, and bit mask FFh (as a mode set leaves them).
bool WritesPassUnchanged() {
  const GraphicsRegisters& r = GraphicsController().registers;
  return (r[kGcMode] & 3) == 0 && (r[kGcEnableSetReset] & 0x0F) == 0 &&
         (r[kGcDataRotate] & 0x1F) == 0 && r[kGcBitMask] == 0xFF;
}

// A block with the registers looked at once. Where bytes pass unchanged they go straight into
// the enabled planes: a planar block plane by plane (each byte into its plane's bits of one
// word), a chain-4 block four pixels at a time where all four planes are enabled (pixel o is
// plane o mod 4 of the word at o − o mod 4). Otherwise byte by byte through the registers. The
// block never wraps around the segment (MoveToMem's rule for block writers).
void WriteA000Block(std::uint32_t linear, const std::uint8_t* source, std::size_t count) {
  const std::uint32_t offset = linear - kVideoLinear;
  const std::uint8_t planes = MapMask();
  std::uint32_t* const words = memory.planes.data() + offset;
  const bool unchanged = WritesPassUnchanged();
  if (unchanged && !ChainFour()) {
    for (int plane = 0; plane < 4; ++plane) {
      if (!(planes & (1 << plane))) continue;
      const int shift = 8 * plane;
      const std::uint32_t keep = ~(0xFFu << shift);
      for (std::size_t i = 0; i < count; ++i) {
        words[i] = (words[i] & keep) | (std::uint32_t(source[i]) << shift);
      }
    }
    return;
  }
  std::size_t i = 0;
  if (unchanged && planes == 0x0F) {
    for (; (offset + i) % 4 != 0 && i < count; ++i) {
      WriteVideoMemory(std::uint16_t(offset + i), source[i]);
    }
#pragma GCC unroll 4
    for (; i + 4 <= count; i += 4) {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&words[i], source + i, 4);
      } else {
        words[i] = std::uint32_t(source[i]) | std::uint32_t(source[i + 1]) << 8 |
                   std::uint32_t(source[i + 2]) << 16 | std::uint32_t(source[i + 3]) << 24;
      }
    }
  }
  for (; i < count; ++i) WriteVideoMemory(std::uint16_t(offset + i), source[i]);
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
  const std::uint32_t enabled = kPlaneWords[planes];
  const std::uint32_t data =
      WritesPassUnchanged() ? value * 0x01010101u : GraphicsWriteData(value, memory.latches);
  std::uint32_t& word = memory.planes[address];
  word = (word & ~enabled) | (data & enabled);
}

}  // namespace platform
