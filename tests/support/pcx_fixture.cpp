#include "support/pcx_fixture.h"

#include <algorithm>

namespace fixtures {
namespace {

void PutWord(Bytes& out, int offset, std::uint16_t value) {
  out[offset] = std::uint8_t(value);
  out[offset + 1] = std::uint8_t(value >> 8);
}

}  // namespace

Bytes PcxHeaderBytes(const PcxHeaderFields& h) {
  Bytes out(128, 0);
  out[0] = h.manufacturer;
  out[1] = h.version;
  out[2] = h.encoding;
  out[3] = h.bitsPerPixel;
  PutWord(out, 4, h.xmin);
  PutWord(out, 6, h.ymin);
  PutWord(out, 8, h.xmax);
  PutWord(out, 10, h.ymax);
  PutWord(out, 12, h.hres);
  PutWord(out, 14, h.vres);
  std::copy(h.headerPalette.begin(), h.headerPalette.end(), out.begin() + 16);
  out[65] = h.nPlanes;
  PutWord(out, 66, h.bytesPerLine);
  return out;
}

Bytes EncodePcxRuns(const Bytes& data) {
  Bytes out;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 63) ++run;
    if (run > 1 || data[i] >= 0xC0) {
      out.push_back(std::uint8_t(0xC0 + run));
    }
    out.push_back(data[i]);
    i += run;
  }
  return out;
}

Bytes MakePcxFile(const PcxPicture& picture) {
  Bytes out = PcxHeaderBytes(picture.header);
  for (const Bytes& line : picture.scanLines) {
    Bytes encoded = EncodePcxRuns(line);
    out.insert(out.end(), encoded.begin(), encoded.end());
  }
  if (picture.palette256) {
    out.push_back(0x0C);
    out.insert(out.end(), picture.palette256->begin(), picture.palette256->end());
  }
  return out;
}

std::array<std::uint8_t, 48> EgaHeaderPalette() {
  std::array<std::uint8_t, 48> palette{};
  for (int i = 0; i < 16; ++i) {
    int bright = (i & 8) ? 0x55 : 0;
    int red = ((i & 4) ? 0xAA : 0) + bright;
    int green = ((i & 2) ? 0xAA : 0) + bright;
    int blue = ((i & 1) ? 0xAA : 0) + bright;
    if (i == 6) green = 0x55;  // brown
    palette[3 * i] = std::uint8_t(red);
    palette[3 * i + 1] = std::uint8_t(green);
    palette[3 * i + 2] = std::uint8_t(blue);
  }
  return palette;
}

Bytes PlanarScanLine(const std::vector<std::uint8_t>& pixels, int planes, int bytesPerLine) {
  Bytes line(std::size_t(planes) * bytesPerLine, 0);
  for (std::size_t x = 0; x < pixels.size() && int(x / 8) < bytesPerLine; ++x) {
    for (int p = 0; p < planes; ++p) {
      if (pixels[x] & (1 << p)) line[p * bytesPerLine + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  return line;
}

PcxPicture Planar16Picture(int width, int height, std::uint16_t hres, std::uint16_t vres,
                           const std::function<std::uint8_t(int x, int y)>& colour) {
  PcxPicture picture;
  PcxHeaderFields& h = picture.header;
  h.xmax = std::uint16_t(width - 1);
  h.ymax = std::uint16_t(height - 1);
  h.hres = hres;
  h.vres = vres;
  h.bytesPerLine = std::uint16_t((width + 7) / 8);
  h.headerPalette = EgaHeaderPalette();
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> pixels(width);
    for (int x = 0; x < width; ++x) pixels[x] = colour(x, y);
    picture.scanLines.push_back(PlanarScanLine(pixels, 4, h.bytesPerLine));
  }
  return picture;
}

PcxPicture Linear256Picture(int width, int height,
                            const std::function<std::uint8_t(int x, int y)>& colour,
                            std::optional<std::array<std::uint8_t, 768>> palette) {
  PcxPicture picture;
  PcxHeaderFields& h = picture.header;
  h.bitsPerPixel = 8;
  h.nPlanes = 1;
  h.xmax = std::uint16_t(width - 1);
  h.ymax = std::uint16_t(height - 1);
  h.hres = 320;
  h.vres = 200;
  h.bytesPerLine = std::uint16_t(width);
  for (int y = 0; y < height; ++y) {
    Bytes line(width);
    for (int x = 0; x < width; ++x) line[x] = colour(x, y);
    picture.scanLines.push_back(line);
  }
  picture.palette256 = palette;
  return picture;
}

MenuBackground MakeMenuBackground() {
  struct Face {
    int x1, x2;
  };
  // Inside the outlines of the six buttons (x1 + 1 … x2 − 1, y 185 … 205).
  static constexpr Face kFaces[] = {{4, 63},    {70, 274},  {279, 482},
                                    {489, 581}, {588, 608}, {615, 634}};
  auto colourAt = [](int x, int y) -> std::uint8_t {
    if (y < 180 || y > 208) return 0;
    if (y >= 207) return 3;
    if (y >= 185 && y <= 205) {
      for (const Face& face : kFaces) {
        if (x >= face.x1 && x <= face.x2) return 15;
      }
    }
    return 8;
  };
  // Picture line i shows on screen row i + 2; rows 0 and 1 stay black.
  PcxPicture picture =
      Planar16Picture(640, 480, 640, 480, [&](int x, int line) { return colourAt(x, line + 2); });
  auto screenColour = [colourAt](int x, int y) -> std::uint8_t {
    return y < 2 ? 0 : colourAt(x, y);
  };
  return {picture, screenColour};
}

}  // namespace fixtures
