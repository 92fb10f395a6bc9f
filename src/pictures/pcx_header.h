#pragma once
// The fields of a PCX file's 128-byte header, read once from the header block, and the rules both
// PCX displays apply to them. The displays and their probes (pcx_probe.h) read the header
// through it.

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

// A 256-colour picture's palette at the end of the file: the marker, then 256 × red, green, blue.
inline constexpr std::uint16_t kPcxPaletteBytes = 768;
inline constexpr std::uint8_t kPcxPaletteMarker = 0x0C;

// The full-screen display's read and line buffer; the last run of a line can pass the line's end
// by 62 bytes, so a longer line would overflow it.
inline constexpr std::uint16_t kFullScreenBufferBytes = 4096;
inline constexpr std::uint32_t kFullScreenMaxScanLineBytes = kFullScreenBufferBytes - 62;

// The full-screen display takes a picture for 256 colours (and looks for the palette at its end)
// only in version 5.
constexpr bool IsFullScreen256Colour(const PcxHeader& header) {
  return header.nPlanes == 1 && header.version == 5 && header.bitsPerPixel == 8;
}

// A line of nPlanes × bytesPerLine bytes (counted without 16-bit wrap) must leave room for the
// overshoot of its last run, and must hold at least one byte.
constexpr bool FullScreenLineFits(const PcxHeader& header) {
  const std::uint32_t lineBytes = std::uint32_t(header.nPlanes) * header.bytesPerLine;
  return lineBytes > 0 && lineBytes <= kFullScreenMaxScanLineBytes && header.bytesPerLine < 0x8000;
}

// The screen a picture's header chooses on the full-screen display: 640×480 in 16 colours as the
// graphics library opened it, or one of four BIOS modes, tested in this order. Scan line n (from
// 1) lands on screen row n + firstRow − 1, so rows − firstRow lines of a picture show; planar
// lines show at most `width` / 8 bytes a plane.
struct FullScreenMode {
  std::uint8_t biosMode;  // 12h: the graphics library's mode stays
  std::uint16_t width, rows;
  std::uint8_t firstRow;
};
inline constexpr std::uint8_t kFullScreenLibraryMode = 0x12, kFullScreenTwoColourMode = 0x11;
constexpr FullScreenMode FullScreenModeOf(const PcxHeader& header) {
  if (header.nPlanes == 1 && header.bitsPerPixel == 1)
    return {kFullScreenTwoColourMode, 640, 480, 1};
  if (header.hRes == 640 && header.vRes <= 350 && header.nPlanes == 4) return {0x10, 640, 350, 2};
  if (header.hRes == 320 && header.vRes == 200 && header.nPlanes == 4) return {0x0D, 320, 200, 2};
  if (IsFullScreen256Colour(header)) return {0x13, 320, 200, 1};
  return {kFullScreenLibraryMode, 640, 480, 2};
}

// The two formats the PCX viewer shows, whatever the version.
constexpr bool IsViewer256Colour(const PcxHeader& header) {
  return header.nPlanes == 1 && header.bitsPerPixel == 8;
}
constexpr bool IsViewer16Colour(const PcxHeader& header) {
  return header.nPlanes == 4 && header.bitsPerPixel == 1;
}

}  // namespace pictures
