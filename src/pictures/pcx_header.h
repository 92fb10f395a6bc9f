#pragma once
// The fields of a PCX file's 128-byte header, read once from the header block. Both PCX
// displays and the disk check read the header through it.

#include <array>
#include <cstdint>

namespace pictures {

inline constexpr std::uint16_t kPcxHeaderBytes = 128;

struct PcxHeader {
  std::uint8_t version = 0;  // 5 carries the palettes the displays load
  std::uint8_t bitsPerPixel = 0;
  std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::uint16_t hRes = 0, vRes = 0;        // the screen the picture was made for
  std::array<std::uint8_t, 48> palette{};  // 16 colours of red, green and blue, 8 bits each
  std::uint8_t nPlanes = 0;
  std::uint16_t bytesPerLine = 0;  // of one plane line

  // The picture's size from its window, in 16-bit arithmetic as the displays count it.
  std::uint16_t Width() const { return std::uint16_t(xMax - xMin + 1); }
  std::uint16_t Height() const { return std::uint16_t(yMax - yMin + 1); }
};

// The fields of `block`, which holds kPcxHeaderBytes bytes (words little-endian).
PcxHeader ReadPcxHeader(const std::uint8_t* block);

}  // namespace pictures
