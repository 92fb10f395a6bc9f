#pragma once
#include <array>
#include <cstdint>
namespace listers {
// The program's own 8×16 CP437 screen font: glyph c in bytes 16c … 16c + 15, row 0 first, bit 7
// the leftmost pixel.
extern const std::array<std::uint8_t, 4096> TextModeFont;
}  // namespace listers
