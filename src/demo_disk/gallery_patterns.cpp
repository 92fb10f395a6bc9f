// Two pictures of the gallery computed from formulas: the Mandelbrot set for the 16-colour
// full-screen path, and a plasma of overlapping sine waves for the 256-colour full-screen path.

#include <algorithm>
#include <cmath>
#include <complex>

#include "authoring/picture_writers.h"
#include "authoring/quantize.h"
#include "demo_disk/demo_disk.h"

namespace demo_disk {
namespace {

using authoring::IndexedImage;
using authoring::Rgb;
using authoring::RgbImage;

constexpr double kPi = 3.14159265358979323846;

std::uint8_t Channel(double value) {
  return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// A smooth colour cycle: deep blue, turquoise, white, gold, red-brown and back.
Rgb FractalColour(double t) {
  const double r = 0.5 + 0.5 * std::cos(2 * kPi * (t + 0.55));
  const double g = 0.5 + 0.5 * std::cos(2 * kPi * (t + 0.45));
  const double b = 0.5 + 0.5 * std::cos(2 * kPi * (t + 0.25));
  return {Channel(r * 1.05), Channel(g * 0.95), Channel(b)};
}

// Escape time with the fractional part that makes the bands smooth; negative inside the set.
double EscapeTime(std::complex<double> c) {
  std::complex<double> z = 0;
  constexpr int kIterations = 400;
  for (int i = 0; i < kIterations; ++i) {
    z = z * z + c;
    const double size = std::norm(z);
    if (size > 256.0) return i + 1 - std::log2(std::log2(size) / 2.0);
  }
  return -1;
}

}  // namespace

Bytes FractalPicture() {
  constexpr int kWidth = 640, kHeight = 480, kSamples = 2;
  const double centreX = -0.62, centreY = 0.0, spanX = 3.1;
  const double step = spanX / kWidth;
  RgbImage image{kWidth, kHeight, std::vector<Rgb>(std::size_t(kWidth) * kHeight)};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double sum[3] = {0, 0, 0};
      for (int s = 0; s < kSamples * kSamples; ++s) {
        const double cx = centreX + (x - kWidth / 2.0 + (s % kSamples + 0.5) / kSamples) * step;
        const double cy = centreY + (y - kHeight / 2.0 + (s / kSamples + 0.5) / kSamples) * step;
        const double t = EscapeTime({cx, cy});
        const Rgb colour = t < 0 ? Rgb{0, 0, 8} : FractalColour(std::log(t + 1.0) * 0.42);
        sum[0] += colour.red, sum[1] += colour.green, sum[2] += colour.blue;
      }
      constexpr double kCount = kSamples * kSamples;
      image.at(x, y) = {std::uint8_t(sum[0] / kCount), std::uint8_t(sum[1] / kCount),
                        std::uint8_t(sum[2] / kCount)};
    }
  }
  return authoring::EncodePcx16(authoring::Quantize(image, {16, true}));
}

Bytes PlasmaPicture() {
  constexpr int kWidth = 320, kHeight = 200;
  IndexedImage image{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight), {}};
  // A cycle of eight colours, blended over 32 entries each: night blue, sea, ice, white, gold,
  // rose, violet, purple and back.
  const Rgb keys[] = {{0, 0, 48},     {0, 90, 200},   {110, 220, 255}, {255, 255, 255},
                      {255, 200, 60}, {225, 50, 120}, {110, 0, 120},   {30, 0, 80}};
  for (int i = 0; i < 256; ++i) {
    const Rgb& a = keys[i / 32];
    const Rgb& b = keys[(i / 32 + 1) % 8];
    const double t = (i % 32) / 32.0;
    auto blend = [t](std::uint8_t p, std::uint8_t q) { return Channel((p + (q - p) * t) / 255.0); };
    image.palette.push_back({blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue)});
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double v = std::sin(x / 23.0) + std::sin(y / 13.0) + std::sin((x + y) / 31.0) +
                       std::sin(std::hypot(x - 190.0, y - 70.0) / 11.0) +
                       std::sin(std::hypot(x - 60.0, y - 150.0) / 17.0);
      image.at(x, y) = std::uint8_t(int(std::floor((v + 5.0) / 10.0 * 512.0)) & 0xFF);
    }
  }
  return authoring::EncodePcx256(image);
}

}  // namespace demo_disk
