#pragma once
// The video BIOS's own fonts (our design, CP437): 8×16 for text mode and 480-line graphics, and
// 8×8 for 200-line graphics, which is also the graphics library's built-in font. Glyph c starts
// at byte c × height; row 0 first; bit 7 the leftmost pixel. The 350-line modes use rows 1–14 of
// the 8×16 glyphs (rows 0 and 15 are blank in every glyph that is not a line or block graphic).
#include <array>
#include <cstdint>
namespace platform {
extern const std::array<std::uint8_t, 256 * 16> BiosFont8x16;
extern const std::array<std::uint8_t, 256 * 8> BiosFont8x8;

// Row `row` of `character` for a character cell of `cellHeight` rows (16, 14 or 8).
inline std::uint8_t BiosGlyphRow(std::uint8_t character, int row, int cellHeight) {
  if (cellHeight == 8) return BiosFont8x8[character * 8 + row];
  return BiosFont8x16[character * 16 + row + (cellHeight == 14 ? 1 : 0)];
}
}  // namespace platform
