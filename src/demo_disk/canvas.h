#pragma once
// Drawing on indexed pictures for the demo disk: filled rectangles, ordered-dither gradients
// between palette entries, and text in the program's own 8×16 font, plain or scaled up smooth.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "authoring/image.h"

namespace demo_disk {

using authoring::IndexedImage;
using authoring::Rgb;

IndexedImage BlankPicture(int width, int height, std::vector<Rgb> palette);

// Inclusive corners; parts outside the picture are left out.
void FillRect(IndexedImage& image, int x1, int y1, int x2, int y2, std::uint8_t colour);

// 4×4 ordered-dither threshold of pixel (x, y), in 0 … 1.
double BayerThreshold(int x, int y);

// The colour of position `t` (0 … 1) along `ramp`, dithered between its two nearest entries.
std::uint8_t RampColour(const std::vector<std::uint8_t>& ramp, double t, int x, int y);

// A shape given by its coverage test, for the title letters: true where the pixel is inside.
using Mask = std::function<bool(int x, int y)>;

// Text in the 8×16 font with its top-left corner at (x, y), one pixel per font dot.
void DrawText(IndexedImage& image, int x, int y, std::string_view cp437, std::uint8_t colour);
int TextWidth(std::string_view cp437);

// The text scaled by `scale`, its dots joined smoothly (the glyph sampled between its dots and
// cut at half coverage), as a mask in picture coordinates.
Mask ScaledTextMask(std::string_view cp437, int x, int y, double scaleX, double scaleY);

}  // namespace demo_disk
