#pragma once
// The VGA graphics controller: index port 3CEh, data port 3CFh. It stands between the processor
// and the four planes: on a write it combines the processor byte, set/reset, the rotation, the
// logical function and the bit mask with the latches (the four plane bytes loaded by the last
// read) into the bytes the planes receive; on a read it gives one plane's byte (read mode 0) or
// the colour-compare result (read mode 1).
//
// Plane bytes travel packed in one 32-bit word, plane p in bits 8p to 8p + 7.

#include <array>
#include <cstdint>

#include "platform/video/indexed_registers.h"

namespace platform {

inline constexpr std::uint8_t kGcSetReset = 0, kGcEnableSetReset = 1, kGcColourCompare = 2,
                              kGcDataRotate = 3, kGcReadMapSelect = 4, kGcMode = 5, kGcMisc = 6,
                              kGcColourDontCare = 7, kGcBitMask = 8;
inline constexpr int kGraphicsRegisterCount = 9;

using GraphicsRegisters = std::array<std::uint8_t, kGraphicsRegisterCount>;

using GraphicsState = IndexedRegisters<kGraphicsRegisterCount>;

// The registers, open so that every video memory access reads them without a call.
extern GraphicsState graphicsRegisters;
inline const GraphicsState& GraphicsController() { return graphicsRegisters; }
void WriteGraphics(std::uint8_t index, std::uint8_t value);
void LoadGraphics(const GraphicsRegisters& registers);  // all registers, as a mode set does
void ClaimGraphicsPorts();

// Each of the low four bits of `planes` widened to a byte of FFh or 00h.
constexpr std::uint32_t ExpandPlaneBits(std::uint8_t planes) {
  std::uint32_t packed = 0;
  for (int p = 0; p < 4; ++p) {
    if (planes & (1 << p)) packed |= 0xFFu << (8 * p);
  }
  return packed;
}

// The byte of plane `plane` in a packed word.
constexpr std::uint8_t PlaneByte(std::uint32_t packed, int plane) {
  return std::uint8_t(packed >> (8 * plane));
}

// The four plane bytes a processor write of `cpuByte` produces, before the map mask.
std::uint32_t GraphicsWriteData(std::uint8_t cpuByte, std::uint32_t latches);
// The byte a processor read gives; `plane` is the plane read mode 0 reads.
std::uint8_t GraphicsReadData(std::uint32_t latches, int plane);

inline int ReadMapSelect() { return GraphicsController().registers[kGcReadMapSelect] & 3; }

}  // namespace platform
