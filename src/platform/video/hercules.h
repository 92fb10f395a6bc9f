#pragma once
// The Hercules graphics card: 64 KB of memory at B000h in two 32 KB pages, a 6845 CRT controller
// (index 3B4h, data 3B5h), the mode control port 3B8h (bit 1 graphics, bit 3 screen on, bit 5
// blinking, bit 7 page 1 shown), the status port 3BAh and the configuration switch 3BFh (bit 0
// allows graphics, bit 1 maps page 1 at B800h). Bits the configuration does not allow are
// ignored when the mode control port is written.
//
// In text mode (BIOS mode 7) the first page holds 80×25 character and attribute bytes; in
// graphics mode a page holds 720×348 pixels, byte 2000h·(y mod 4) + 90·(y div 4) + x div 8,
// bit 7 − x mod 8.
//
// Status bit 0 follows the horizontal blanking, bit 3 the vertical retrace (so that a wait on
// either ends within a frame), bit 7 is clear during the vertical retrace.

#include <array>
#include <cstdint>

#include "platform/video/indexed_registers.h"

namespace platform {

inline constexpr std::uint32_t kHerculesMemoryBytes = 0x10000;
inline constexpr std::uint32_t kHerculesPageBytes = 0x8000;
inline constexpr int kHerculesCrtcRegisterCount = 18;

struct HerculesState {
  std::uint8_t modeControl = 0;
  std::uint8_t configuration = 0;
  IndexedRegisters<kHerculesCrtcRegisterCount> crtc;
  std::array<std::uint8_t, kHerculesMemoryBytes> memory{};
};

HerculesState& Hercules();
void ClaimHercules();  // ports and memory, all cleared

void WriteHerculesModeControl(std::uint8_t value);
void WriteHerculesCrtc(std::uint8_t index, std::uint8_t value);

inline bool HerculesScreenOn() { return Hercules().modeControl & 0x08; }
inline bool HerculesGraphics() { return Hercules().modeControl & 0x02; }
// Offset of the page being shown.
inline std::uint32_t HerculesShownPage() {
  return Hercules().modeControl & 0x80 ? kHerculesPageBytes : 0;
}

}  // namespace platform
