#pragma once
// Glyph tables built at compile time from pictures a person can read and edit.
//
// A sheet shows the 256 glyphs of a font in 32 blocks of eight, side by side: each block is
// `Rows` strings, one per pixel row, and each string holds the eight glyphs' rows separated by
// one space, 'X' for a set pixel and '.' for a clear one, leftmost pixel first. The table holds
// glyph c in bytes Rows × c … Rows × c + Rows − 1, row 0 first, bit 7 the leftmost pixel.
// A malformed sheet does not compile.

#include <array>
#include <cstddef>
#include <cstdint>

namespace listers {

inline constexpr int kGlyphsPerBlock = 8;
inline constexpr int kSheetLineLength = kGlyphsPerBlock * 9 - 1;

template <int Rows, std::size_t Lines>
constexpr std::array<std::uint8_t, 256 * Rows> BuildGlyphTable(const char* const (&sheet)[Lines]) {
  static_assert(Lines == 256 / kGlyphsPerBlock * Rows, "a sheet holds 32 blocks of Rows lines");
  std::array<std::uint8_t, 256 * Rows> table{};
  for (std::size_t line = 0; line < Lines; ++line) {
    const char* text = sheet[line];
    const std::size_t block = line / Rows;
    const std::size_t row = line % Rows;
    for (int glyph = 0; glyph < kGlyphsPerBlock; ++glyph) {
      std::uint8_t bits = 0;
      for (int column = 0; column < 8; ++column) {
        const char pixel = text[glyph * 9 + column];
        if (pixel != 'X' && pixel != '.') throw "a glyph row holds only 'X' and '.'";
        if (pixel == 'X') bits = std::uint8_t(bits | (0x80 >> column));
      }
      const char after = text[glyph * 9 + 8];
      if (after != (glyph + 1 < kGlyphsPerBlock ? ' ' : '\0')) throw "one space between glyphs";
      table[(block * kGlyphsPerBlock + glyph) * Rows + row] = bits;
    }
  }
  return table;
}

}  // namespace listers
