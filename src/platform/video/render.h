#pragma once
// What a monitor shows of the adapter (RenderFrame in video.h), and the colour conversions it
// rests on, for tests and front ends that need the same colours.

#include <array>
#include <cstdint>

#include "platform/video/vga_dac.h"

namespace platform {

// The line-graphics characters: in 9-dot text cells, with the attribute controller's line
// graphics bit set, their eighth pixel column is repeated into the ninth, so that frames join up.
inline constexpr std::uint8_t kLineGraphicsFirst = 0xC0, kLineGraphicsLast = 0xDF;
// The line graphics bit of the attribute controller's mode control register.
inline constexpr std::uint8_t kAttrModeLineGraphics = 0x04;

// 0x00RRGGBB of a DAC colour, each 6-bit component widened by Expand6To8.
std::uint32_t PackRgb(DacColour colour);

// The 16 colours that colour numbers 0–15 show now: through the colour plane enable and the
// attribute palette, then the DAC (VGA) or the rgbRGB decoding of an EGA monitor. While the
// palette address source is clear, all are the overscan colour.
std::array<std::uint32_t, 16> AttributeColours();

}  // namespace platform
