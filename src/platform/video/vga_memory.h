#pragma once
// The EGA/VGA display memory: 256 KB as four planes of 64 KB, seen by the processor at A000h
// through the sequencer and the graphics controller; the text memory at B800h (32 KB of
// character and attribute bytes); and the font memory from which text mode takes its glyphs
// (character block 0: 256 glyphs of 32 bytes, row 0 first).
//
// A read at A000h loads all four latches from the addressed byte of each plane and gives the
// graphics controller's read result. A write reaches the planes that the map mask enables with
// the bytes the graphics controller makes. With chain-4 (mode 13h) the offset's two low bits
// choose the plane and the plane address is the offset with those bits cleared: pixel o of the
// linear screen is plane o mod 4, address o − o mod 4.
//
// The planes are stored interleaved: one 32-bit word per address, plane p in bits 8p to 8p + 7,
// so that the latches, a write and eight pixels of the renderer are each one word.

#include <array>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kPlaneBytes = 0x10000;
inline constexpr std::uint32_t kTextMemoryBytes = 0x8000;
inline constexpr int kFontGlyphBytes = 32;

struct VgaMemoryState {
  std::array<std::uint32_t, kPlaneBytes> planes{};  // interleaved, see above
  std::uint32_t latches = 0;
  std::array<std::uint8_t, kTextMemoryBytes> text{};
  std::array<std::uint8_t, 256 * kFontGlyphBytes> font{};
};

VgaMemoryState& VgaMemory();
void ClaimVgaMemory();  // A0000h–AFFFFh and B8000h–BFFFFh, memory cleared

// The processor's view of A000h (offset within the segment).
std::uint8_t ReadVideoMemory(std::uint16_t offset);
void WriteVideoMemory(std::uint16_t offset, std::uint8_t value);

// Pixel o of the chain-4 linear screen, bypassing the registers.
inline std::uint8_t LinearPixel(const VgaMemoryState& memory, std::uint32_t o) {
  return std::uint8_t(memory.planes[o & 0xFFFC] >> (8 * (o & 3)));
}
inline void SetLinearPixel(VgaMemoryState& memory, std::uint32_t o, std::uint8_t value) {
  std::uint32_t& word = memory.planes[o & 0xFFFC];
  const int shift = 8 * (o & 3);
  word = (word & ~(0xFFu << shift)) | (std::uint32_t(value) << shift);
}

}  // namespace platform
