#pragma once
// Palette quantisation for the picture formats of the viewers: a median cut of the picture's
// colours refined by a few rounds of k-means, then each pixel mapped to its nearest palette
// colour, optionally with Floyd–Steinberg error diffusion.

#include "authoring/image.h"

namespace authoring {

struct QuantizeOptions {
  int colours = 256;  // 16 or 256
  bool dither = false;
};

IndexedImage Quantize(const RgbImage& image, const QuantizeOptions& options);

// Index of the palette colour nearest to `colour` (squared distance, weighted for the eye).
std::uint8_t NearestColour(const std::vector<Rgb>& palette, int red, int green, int blue);

}  // namespace authoring
