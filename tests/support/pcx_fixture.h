#pragma once
// Small PCX pictures made in code: a 128-byte header from the fields, scan lines run-length
// encoded (runs never cross a scan line unless asked), and for 256-colour pictures the 0Ch
// marker and the 768-byte palette at the end.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct PcxHeaderFields {
  std::uint8_t manufacturer = 10;
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t bitsPerPixel = 1;
  std::uint16_t xmin = 0, ymin = 0, xmax = 639, ymax = 479;
  std::uint16_t hres = 640, vres = 480;
  std::array<std::uint8_t, 48> headerPalette{};  // 16 × red, green, blue (8 bits each)
  std::uint8_t nPlanes = 4;
  std::uint16_t bytesPerLine = 80;
};

struct PcxPicture {
  PcxHeaderFields header;
  // Each scan line: plane 0's bytesPerLine bytes, then plane 1's, ….
  std::vector<Bytes> scanLines;
  // Appended after the data with the 0Ch marker when set.
  std::optional<std::array<std::uint8_t, 768>> palette256;
};

Bytes PcxHeaderBytes(const PcxHeaderFields& header);

// Run-length encoding of one stretch of bytes: runs of up to 63 as C0h + count and the value,
// single bytes below C0h as themselves.
Bytes EncodePcxRuns(const Bytes& data);

// Header, every scan line encoded on its own, then the palette trailer if any.
Bytes MakePcxFile(const PcxPicture& picture);

// The standard 16 EGA colours (0 black, 1 blue, …, 7 light grey, …, 15 white) in 8-bit form.
std::array<std::uint8_t, 48> EgaHeaderPalette();

// One planar scan line of `planes` × `bytesPerLine` bytes from colour indices (bit p of a
// pixel's colour goes to plane p, leftmost pixel in bit 7).
Bytes PlanarScanLine(const std::vector<std::uint8_t>& pixels, int planes, int bytesPerLine);

// A 4-plane 16-colour picture of `width` × `height` from a colour function, EGA palette,
// version 5 unless changed afterwards.
PcxPicture Planar16Picture(int width, int height, std::uint16_t hres, std::uint16_t vres,
                           const std::function<std::uint8_t(int x, int y)>& colour);

// A 256-colour picture (one plane, 8 bits, version 5) of `width` × `height`, with a palette
// trailer where `palette` is given.
PcxPicture Linear256Picture(int width, int height,
                            const std::function<std::uint8_t(int x, int y)>& colour,
                            std::optional<std::array<std::uint8_t, 768>> palette);

// A menu background: 640×480, 16 colours, EGA palette. Screen rows 2 onward show the picture's
// lines 0 onward, so it is built from screen coordinates: black above y 180, a dark grey (8)
// button row (y 180–206) with six white (15) button faces inside their outlines, cyan (3) rows
// 207–208 just below the outlines, black from y 209. `colourAt(x, y)` of
// the result gives the screen colour the display shows at (x, y).
struct MenuBackground {
  PcxPicture picture;
  std::function<std::uint8_t(int x, int y)> colourAt;
};
MenuBackground MakeMenuBackground();

}  // namespace fixtures
