/*
 * Draws into indexed pictures by writing palette indices directly. Rectangles are clipped to the
 * picture, and plain text is drawn through them dot by dot, so it is clipped as well. Scaled text
 * is not drawn here but returned as a test that the caller asks pixel by pixel. Both kinds of text
 * read the font through GlyphDot.
 */
#include "demo_disk/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "listers/text_mode_font.h"

namespace demo_disk {
namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Sixteen bytes per character, one a row, with the leftmost dot in the top bit. Dots outside the
// cell count as empty, which ScaledTextMask relies on at glyph edges.
bool GlyphDot(std::uint8_t character, int column, int row) {
  if (column < 0 || column >= kGlyphWidth || row < 0 || row >= kGlyphHeight) return false;
  return (listers::TextModeFont[character * kGlyphHeight + row] >> (7 - column)) & 1;
}

}  // namespace

IndexedImage BlankPicture(int width, int height, std::vector<Rgb> palette) {
  return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0),
          std::move(palette)};
}

void FillRect(IndexedImage& image, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = std::max(y1, 0); y <= std::min(y2, image.height - 1); ++y) {
    for (int x = std::max(x1, 0); x <= std::min(x2, image.width - 1); ++x) image.at(x, y) = colour;
  }
}

double BayerThreshold(int x, int y) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The half step keeps thresholds between 0.03125 and 0.96875, so a position exactly on a ramp
  // entry is not dithered.
  return (kBayer[y & 3][x & 3] + 0.5) / 16.0;
}

// With three entries and `t` 0.6 the position is 1.2: 3 of every 16 pixels take the last entry,
// the others the middle one. `ramp` must not be empty.
std::uint8_t RampColour(const std::vector<std::uint8_t>& ramp, double t, int x, int y) {
  const double position = std::clamp(t, 0.0, 1.0) * double(ramp.size() - 1);
  const auto low = std::size_t(std::floor(position));
  if (low + 1 >= ramp.size()) return ramp.back();
  return position - double(low) > BayerThreshold(x, y) ? ramp[low + 1] : ramp[low];
}

void DrawText(IndexedImage& image, int x, int y, std::string_view cp437, std::uint8_t colour) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto character = std::uint8_t(cp437[i]);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (GlyphDot(character, column, row)) {
          FillRect(image, x + int(i) * kGlyphWidth + column, y + row,
                   x + int(i) * kGlyphWidth + column, y + row, colour);
        }
      }
    }
  }
}

int TextWidth(std::string_view cp437) { return int(cp437.size()) * kGlyphWidth; }

Mask ScaledTextMask(std::string_view cp437, int x, int y, double scaleX, double scaleY) {
  // The mask keeps its own copy of the text, as it may outlive the view.
  return [text = std::string(cp437), x, y, scaleX, scaleY](int px, int py) {
    // Position in font dots, dot centres at .5.
    const double u = (px + 0.5 - x) / scaleX - 0.5;
    const double v = (py + 0.5 - y) / scaleY - 0.5;
    if (u < -1 || v < -1 || v > kGlyphHeight) return false;
    // Cells meet halfway between dot centres, hence the 0.5.
    const int cell = int(std::floor((u + 0.5) / kGlyphWidth));
    if (cell < 0 || cell >= int(text.size())) return false;
    const auto character = std::uint8_t(text[std::size_t(cell)]);
    const double cu = u - cell * kGlyphWidth;
    const int c0 = int(std::floor(cu)), r0 = int(std::floor(v));
    const double fu = cu - c0, fv = v - r0;
    auto dot = [&](int c, int r) { return GlyphDot(character, c, r) ? 1.0 : 0.0; };
    // Blends the four surrounding dots by distance; cutting at half rounds off the steps of
    // enlarged dots.
    const double coverage = (dot(c0, r0) * (1 - fu) + dot(c0 + 1, r0) * fu) * (1 - fv) +
                            (dot(c0, r0 + 1) * (1 - fu) + dot(c0 + 1, r0 + 1) * fu) * fv;
    return coverage >= 0.5;
  };
}

}  // namespace demo_disk
