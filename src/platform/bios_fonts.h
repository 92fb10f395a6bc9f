#pragma once
// The video BIOS's own fonts (our design, CP437): 8×16 for text mode and 480-line graphics, and
// 8×8 for 200-line graphics, which is also the graphics library's built-in font. Glyph c starts
// at byte c × height; row 0 first; bit 7 the leftmost pixel.
#include <array>
#include <cstdint>
namespace platform {
extern const std::array<std::uint8_t, 256 * 16> BiosFont8x16;
extern const std::array<std::uint8_t, 256 * 8> BiosFont8x8;
}  // namespace platform
