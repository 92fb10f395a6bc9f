#include "platform/video/vga_memory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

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

// The bits of graphics registers 1 to 8, read as one 64-bit word, that decide whether a byte
// passes unchanged, and their values when it does.
struct RegisterBits {
  int index;
  std::uint8_t mask, value;
};
constexpr std::uint64_t InRegisterWord(std::initializer_list<RegisterBits> bits, bool values) {
  std::uint64_t word = 0;
  for (const RegisterBits& b : bits) {
    const int byte = std::endian::native == std::endian::little ? b.index - 1 : 8 - b.index;
    word |= std::uint64_t(values ? b.value : b.mask) << (8 * byte);
  }
  return word;
}
constexpr std::initializer_list<RegisterBits> kPassingWrites = {{kGcEnableSetReset, 0x0F, 0x00},
                                                                {kGcDataRotate, 0x1F, 0x00},
                                                                {kGcMode, 0x03, 0x00},
                                                                {kGcBitMask, 0xFF, 0xFF}};
constexpr std::uint64_t kPassMask = InRegisterWord(kPassingWrites, false);
constexpr std::uint64_t kPassValues = InRegisterWord(kPassingWrites, true);

// True when a processor byte reaches the planes the map mask enables unchanged: write mode 0
// without set/reset, rotation or logical function, and bit mask FFh (as a mode set leaves them).
// One masked comparison, as every byte written to video memory asks.
bool WritesPassUnchanged() {
  static_assert(kGcEnableSetReset == 1 && kGcBitMask == 8 && kGraphicsRegisterCount == 9);
  std::uint64_t registers;
  std::memcpy(&registers, &GraphicsController().registers[1], sizeof registers);
  return (registers & kPassMask) == kPassValues;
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

// A fill with the registers looked at once. Writes never load the latches, so in planar modes
// every address receives the same combined word in the same enabled planes; chain-4 varies the
// plane with the address and goes byte by byte.
void FillA000Block(std::uint32_t linear, std::size_t count, std::uint8_t value) {
  const std::uint32_t offset = linear - kVideoLinear;
  if (ChainFour()) {
    for (std::size_t i = 0; i < count; ++i) WriteVideoMemory(std::uint16_t(offset + i), value);
    return;
  }
  const std::uint32_t enabled = kPlaneWords[MapMask()];
  const std::uint32_t data =
      (WritesPassUnchanged() ? value * 0x01010101u : GraphicsWriteData(value, memory.latches)) &
      enabled;
  std::uint32_t* const words = memory.planes.data() + offset;
  for (std::size_t i = 0; i < count; ++i) words[i] = (words[i] & ~enabled) | data;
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

void FillTextBlock(std::uint32_t linear, std::size_t count, std::uint8_t value) {
  std::fill_n(memory.text.begin() + (linear - kTextLinear), count, value);
}

// The graphics controller's combination of the byte with the latches into the enabled planes
// of `word`. Kept out of line, so that WriteVideoMemory's common path saves no registers.
[[gnu::noinline]] void WriteCombined(std::uint32_t& word, std::uint32_t enabled,
                                     std::uint8_t value) {
  word = (word & ~enabled) | (GraphicsWriteData(value, memory.latches) & enabled);
}

}  // namespace

VgaMemoryState& VgaMemory() { return memory; }

void ClaimVgaMemory() {
  memory.planes.fill(0);
  memory.latches = 0;
  memory.text.fill(0);
  memory.font.fill(0);
  ClaimMemory(kVideoLinear, kVideoLinear + kPlaneBytes - 1,
              {ReadA000, WriteA000, WriteA000Block, FillA000Block});
  ClaimMemory(kTextLinear, kTextLinear + kTextMemoryBytes - 1,
              {ReadText, WriteText, WriteTextBlock, FillTextBlock});
}

std::uint8_t ReadVideoMemory(std::uint16_t offset) {
  const bool chained = ChainFour();
  memory.latches = memory.planes[chained ? offset & 0xFFFC : offset];
  return GraphicsReadData(memory.latches, chained ? offset & 3 : ReadMapSelect());
}

// The byte into the enabled planes of one address; the graphics controller's combination is
// taken only where the byte does not pass unchanged, so the common write makes no call.
void WriteVideoMemory(std::uint16_t offset, std::uint8_t value) {
  std::uint8_t planes = MapMask();
  std::uint32_t address = offset;
  if (ChainFour()) {
    planes &= std::uint8_t(1 << (offset & 3));
    address &= 0xFFFC;
  }
  const std::uint32_t enabled = kPlaneWords[planes];
  std::uint32_t& word = memory.planes[address];
  if (WritesPassUnchanged()) [[likely]] {
    word = (word & ~enabled) | (value * 0x01010101u & enabled);
    return;
  }
  WriteCombined(word, enabled, value);
}

}  // namespace platform
