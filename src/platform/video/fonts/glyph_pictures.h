#pragma once
// Glyph tables written as pictures: one string of 8 dots per glyph row, 'X' for ink and '.' for
// background, turned into bytes at compile time (bit 7 the leftmost dot). A malformed row stops
// the compilation.

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

template <std::size_t Rows>
using GlyphPictures = std::array<const char*, 256 * Rows>;

template <std::size_t Count>
consteval std::array<std::uint8_t, Count> PackGlyphPictures(
    const std::array<const char*, Count>& pictures) {
  std::array<std::uint8_t, Count> bytes{};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const char* row = pictures[i];
    std::uint8_t byte = 0;
    for (int x = 0; x < 8; ++x) {
      if (row[x] == 'X') {
        byte |= std::uint8_t(0x80 >> x);
      } else if (row[x] != '.') {
        throw "a glyph row holds only 'X' and '.'";
      }
    }
    if (row[8] != '\0') throw "a glyph row is 8 dots wide";
    bytes[i] = byte;
  }
  return bytes;
}

}  // namespace platform
