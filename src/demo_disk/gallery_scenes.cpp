// Three pictures of the gallery computed as scenes: a landscape from fractal noise for the
// 16-colour path of the PCX viewer, ray-traced spheres over a checkerboard for its 256-colour
// path, and an evening lake for the ILBM viewer, drawn in even bands so that its ByteRun1 rows
// stay short enough for the viewer's single heap block.

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "authoring/picture_writers.h"
#include "authoring/quantize.h"
#include "demo_disk/demo_disk.h"

namespace demo_disk {
namespace {

using authoring::Rgb;
using authoring::RgbImage;

// Serves as point, direction and colour alike. Colour components run nominally from 0 to 1, may go
// above 1 while light is added up, and are cut back only in ToRgb.
struct Vec {
  double x = 0, y = 0, z = 0;
  Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(Vec o) const { return x * o.x + y * o.y + z * o.z; }
  // Needs a vector of non-zero length: dividing by a length of 0 gives no usable direction.
  Vec Unit() const { return *this * (1.0 / std::sqrt(Dot(*this))); }
};

Vec Mix(Vec a, Vec b, double t) { return a * (1 - t) + b * t; }

// Clamping comes before scaling, so that light above 1 saturates to 255 instead of wrapping round
// in the 8-bit channel. 0.5 becomes 128.
Rgb ToRgb(Vec colour) {
  auto channel = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {channel(colour.x), channel(colour.y), channel(colour.z)};
}

RgbImage NewImage(int width, int height) {
  return {width, height, std::vector<Rgb>(std::size_t(width) * height)};
}

// Smooth value noise on an integer lattice, and its sum over octaves.
double LatticeValue(int x, int y) {
  // A hash of the coordinates in unsigned arithmetic, where negative coordinates and overflow wrap
  // in a defined way. It keeps no state: the same point gives the same value at every call, which
  // Noise needs for neighbouring cells to agree on their shared corners.
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Blends the four lattice values round the point. Floor, not a plain cast, keeps the fractions
// from 0 to 1 for negative coordinates too. The smoothing curve is flat at both ends, so no
// creases show at cell borders: a fraction of 0.25 weighs 0.156, one of 0.5 stays 0.5.
double Noise(double x, double y) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = LatticeValue(ix, iy) * (1 - sx) + LatticeValue(ix + 1, iy) * sx;
  const double bottom = LatticeValue(ix, iy + 1) * (1 - sx) + LatticeValue(ix + 1, iy + 1) * sx;
  return top * (1 - sy) + bottom * sy;
}

// Each octave has half the amplitude of the one before, so the sum stays below 1: at most 127/128
// for seven octaves. The uneven factor 2.03 and the offsets keep the lattices of the octaves from
// lining up.
double Fractal(double x, double y, int octaves) {
  double sum = 0, amplitude = 0.5;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y);
    x = x * 2.03 + 17.1, y = y * 2.03 - 9.4;
    amplitude *= 0.5;
  }
  return sum;
}

// --- Landscape -----------------------------------------------------------------------------

double TerrainHeight(double x, double z) {
  // Largest where the noise crosses 0.5 and falling off to both sides, which draws crests: noise
  // of 0.3 gives 0.6.
  const double ridges = 1.0 - std::abs(2.0 * Fractal(x / 70.0, z / 70.0, 6) - 1.0);
  // The power flattens low ground and leaves the peaks: noise of 0.5 gives about 25, 0.7 about 59,
  // before the ridges add up to 10.
  return 150.0 * std::pow(Fractal(x / 150.0, z / 150.0, 7), 2.6) + 10.0 * ridges * ridges;
}

// The order of the tests matters. Snow is tried before rock, so at height 60 a slope of 1.0 is
// snow and one of 1.2 falls through to rock. Below that, meadow turns to forest between heights 17
// and 40.
Vec TerrainColour(double height, double slope) {
  if (height < 14.0) return {0.10, 0.30, 0.55};                // lake
  if (height < 15.2) return {0.78, 0.70, 0.45};                // shore
  if (height > 58.0 && slope < 1.1) return {0.95, 0.96, 1.0};  // snow
  const Vec meadow{0.25, 0.55, 0.18}, forest{0.10, 0.32, 0.12}, rock{0.46, 0.42, 0.38};
  if (height > 40.0 || slope > 1.6) return rock;
  return Mix(meadow, forest, std::clamp((height - 17.0) / 23.0, 0.0, 1.0));
}

Vec LandscapeSky(double up) {  // 0 at the horizon, 1 at the top
  return Mix(Vec{1.0, 0.82, 0.62}, Vec{0.16, 0.34, 0.72}, std::pow(std::clamp(up, 0.0, 1.0), 0.6));
}

}  // namespace

// The sky is painted over the whole picture first, rows below the horizon included, so that a
// pixel no ground reaches still has a colour.
Bytes LandscapePicture() {
  constexpr int kWidth = 640, kHeight = 480, kHorizon = 170;
  RgbImage image = NewImage(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double sun = std::exp(-std::hypot(x - 470.0, y - 150.0) / 60.0);
      image.at(x, y) =
          ToRgb(LandscapeSky(double(kHorizon - y) / kHorizon) + Vec{0.5, 0.4, 0.2} * sun);
    }
  }
  // Column by column, front to back: each step of depth paints the rows its ground rises above.
  const double cameraX = 300, cameraZ = 110, cameraHeight = 95, focal = 420;
  const Vec sunDirection = Vec{0.5, 0.6, 0.6}.Unit();
  for (int x = 0; x < kWidth; ++x) {
    const double ray = (x - kWidth / 2.0) / focal;
    int lowestPainted = kHeight;
    // The steps grow with the distance, since far ground covers fewer rows per unit of depth. The
    // march ends early once the column is full to the top.
    for (double depth = 4; depth < 900 && lowestPainted > 0; depth *= 1.004) {
      const double wx = cameraX + ray * depth, wz = cameraZ + depth;
      // Ground below 13 is lifted to a level water surface; the test for 13.0 further down then
      // gives it even light instead of the shading of the lake bed.
      const double height = std::max(TerrainHeight(wx, wz), 13.0);
      // Perspective projection: ground at camera height lands on the horizon row, higher ground
      // above it. Height 13 at depth 420 gives row 170 + 82 = 252.
      const int top = int(kHorizon + (cameraHeight - height) * focal / depth);
      // Hidden behind nearer ground. This test relies on the march running front to back.
      if (top >= lowestPainted) continue;
      // Differences across two units, hence the 2.0 as the upward part of the normal and the
      // halving for the slope.
      const double dx = TerrainHeight(wx + 1, wz) - TerrainHeight(wx - 1, wz);
      const double dz = TerrainHeight(wx, wz + 1) - TerrainHeight(wx, wz - 1);
      const Vec normal = Vec{-dx, 2.0, -dz}.Unit();
      const double light =
          height <= 13.0 ? 0.9 : 0.35 + 0.75 * std::max(0.0, normal.Dot(sunDirection));
      const Vec ground = TerrainColour(height, std::hypot(dx, dz) / 2.0) * light;
      // Distance fades the ground towards the sky just above the horizon: about 63 percent at
      // depth 520.
      const double haze = 1.0 - std::exp(-depth / 520.0);
      const Vec colour = Mix(ground, LandscapeSky(0.05), haze);
      for (int y = std::max(top, 0); y < lowestPainted; ++y) image.at(x, y) = ToRgb(colour);
      lowestPainted = std::max(top, 0);
    }
  }
  return authoring::EncodePcx16(authoring::Quantize(image, {16, true}));
}

// --- Spheres -------------------------------------------------------------------------------

namespace {

struct Sphere {
  Vec centre;
  double radius;
  Vec colour;
  double mirror;  // share of reflected light
};

// Each centre lies exactly one radius above y = 0, so the spheres stand on the floor that Trace
// puts there. Keep the two equal when changing a size.
const Sphere kSpheres[] = {
    {{0.0, 1.0, 0.0}, 1.0, {0.9, 0.9, 0.95}, 0.75},
    {{-2.1, 0.65, 0.9}, 0.65, {0.85, 0.12, 0.10}, 0.2},
    {{1.9, 0.75, -0.3}, 0.75, {0.15, 0.30, 0.90}, 0.3},
    {{0.9, 0.35, -1.7}, 0.35, {0.95, 0.70, 0.15}, 0.4},
    {{-1.0, 0.42, -1.5}, 0.42, {0.15, 0.75, 0.30}, 0.2},
};

// Points from the scene towards the light, so Shade can use it directly as the direction of a
// shadow ray.
const Vec kLight = Vec{-0.6, 1.0, -0.7}.Unit();

struct Hit {
  double distance;
  Vec normal;
  Vec colour;
  double mirror;
};

// Finds the nearest sphere or floor hit. The direction must have length 1, because the quadratic
// leaves out its leading factor. From (0, 1, -5) along +z to the mirror sphere: b = -5, d = 1, so
// t = 4. Only the nearer root is tried.
std::optional<Hit> Trace(Vec origin, Vec direction) {
  std::optional<Hit> nearest;
  for (const Sphere& s : kSpheres) {
    const Vec offset = origin - s.centre;
    const double b = offset.Dot(direction);
    const double d = b * b - offset.Dot(offset) + s.radius * s.radius;
    if (d < 0) continue;
    const double t = -b - std::sqrt(d);
    // The small lower limit stops a shadow or mirror ray from hitting the very surface it starts
    // on.
    if (t > 1e-4 && (!nearest || t < nearest->distance)) {
      nearest = Hit{t, (origin + direction * t - s.centre).Unit(), s.colour, s.mirror};
    }
  }
  if (direction.y < 0) {
    const double t = -origin.y / direction.y;
    if (t > 1e-4 && (!nearest || t < nearest->distance)) {
      const Vec p = origin + direction * t;
      // Floor keeps the squares on both sides of zero equal in size; a plain cast would join -1 to
      // 1 into one double square.
      const bool dark = (int(std::floor(p.x)) + int(std::floor(p.z))) & 1;
      const double fade = std::exp(-t / 28.0);
      const Vec tile = dark ? Vec{0.10, 0.10, 0.12} : Vec{0.92, 0.88, 0.80};
      nearest = Hit{t, {0, 1, 0}, Mix(Vec{0.55, 0.62, 0.75}, tile, fade), 0.25 * fade};
    }
  }
  return nearest;
}

Vec SphereSky(Vec direction) {
  return Mix(Vec{0.85, 0.90, 1.0}, Vec{0.12, 0.25, 0.62}, std::sqrt(std::max(direction.y, 0.0)));
}

// Follows one ray. The surface's own colour weighs 1 - mirror and the reflected ray weighs mirror;
// the recursion ends when a ray meets nothing, at a surface without mirror, or when bounces
// reaches 0.
Vec Shade(Vec origin, Vec direction, int bounces) {
  const std::optional<Hit> hit = Trace(origin, direction);
  if (!hit) return SphereSky(direction);
  const Vec point = origin + direction * hit->distance;
  const bool shadow = Trace(point, kLight).has_value();
  const double diffuse = shadow ? 0.0 : std::max(0.0, hit->normal.Dot(kLight));
  // Mirroring a unit direction at a unit normal keeps its length at 1, as Trace requires.
  const Vec reflected = direction - hit->normal * (2 * direction.Dot(hit->normal));
  const double highlight = shadow ? 0.0 : std::pow(std::max(0.0, reflected.Dot(kLight)), 40.0);
  Vec colour = hit->colour * (0.18 + 0.82 * diffuse) * (1 - hit->mirror);
  if (bounces > 0 && hit->mirror > 0)
    colour = colour + Shade(point, reflected, bounces - 1) * hit->mirror;
  return colour + Vec{1, 1, 1} * (highlight * 0.9);
}

}  // namespace

Bytes SpheresPicture() {
  constexpr int kWidth = 320, kHeight = 200, kSamples = 3;
  RgbImage image = NewImage(kWidth, kHeight);
  const Vec eye{0.4, 1.6, -5.2};
  const Vec forward = (Vec{0.0, 0.7, 0.0} - eye).Unit();
  const Vec right = Vec{forward.z, 0, -forward.x}.Unit();
  // Forward crossed with right, which gives an upward axis at right angles to both.
  const Vec up{forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
               forward.x * right.y - forward.y * right.x};
  // Mode 13h pixels are taller than wide (320×200 on a 4:3 screen): 1.2 units of height a row.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Vec sum;
      for (int s = 0; s < kSamples * kSamples; ++s) {
        // Nine samples per pixel, at 1/6, 1/2 and 5/6 of its width and height.
        const double u = (x + (s % kSamples + 0.5) / kSamples - kWidth / 2.0) / kWidth;
        const double v = (kHeight / 2.0 - y - (s / kSamples + 0.5) / kSamples) * 1.2 / kWidth;
        sum = sum + Shade(eye, (forward + right * (u * 1.1) + up * (v * 1.1)).Unit(), 4);
      }
      image.at(x, y) = ToRgb(sum * (1.0 / (kSamples * kSamples)));
    }
  }
  return authoring::EncodePcx256(authoring::Quantize(image, {256, true}));
}

// --- Evening lake (ILBM) ------------------------------------------------------------------

namespace {

constexpr int kLakeHorizon = 132;

Vec EveningSky(int y) {
  const Vec stops[] = {{0.05, 0.04, 0.20},
                       {0.30, 0.10, 0.40},
                       {0.75, 0.20, 0.35},
                       {0.98, 0.50, 0.25},
                       {1.0, 0.80, 0.45}};
  // Runs from 0 at the top to just under 4 above the water. Row 66 gives about 1.62: between stops
  // 1 and 2, 62 percent of the way.
  const double t = std::pow(double(y) / kLakeHorizon, 1.3) * 4.0;
  const int i = std::min(int(t), 3);
  return Mix(stops[i], stops[i + 1], t - i);
}

// Ridge line of mountain layer `layer` (0 far … 2 near) above column x.
int RidgeTop(int layer, int x) {
  // Nearer layers are narrower in scale, lower and start further down. The layer offsets in the
  // noise give each its own outline.
  const double scale = 60.0 - layer * 15.0;
  const double base = 112.0 + layer * 8.0;
  const double height = 46.0 - layer * 12.0;
  return int(base -
             height * std::pow(Fractal(x / scale + layer * 31.7, layer * 5.3, 5), 1.5) * 1.6);
}

// The scene above the water line, one colour per band of rows so that rows compress well: the
// mountains darken downwards in steps of six rows.
Vec EveningScene(int x, int y) {
  const Vec layers[] = {{0.62, 0.30, 0.45}, {0.36, 0.15, 0.32}, {0.15, 0.06, 0.17}};
  // Nearest layer first, so that it covers those behind. No ridge begins below its base row, so
  // from row 112 down there is always a mountain.
  for (int layer = 2; layer >= 0; --layer) {
    const int top = RidgeTop(layer, x);
    if (y >= top) return layers[layer] * (1.0 - 0.04 * ((y - 60) / 6));
  }
  const double sunDistance = std::hypot(x - 205.0, (y - 80.0) * 1.2);
  // Within the disc this leaves out rows 90 to 92 and 99 to 101, where the sky shows through.
  const bool sunGap = y > 84 && (y / 3) % 3 == 0;  // the setting sun, cut into bands
  if (sunDistance < 30 && !sunGap) {
    return Mix(Vec{1.0, 0.96, 0.60}, Vec{1.0, 0.45, 0.22}, std::clamp((y - 56.0) / 50.0, 0.0, 1.0));
  }
  return EveningSky(y);
}

}  // namespace

Bytes SunsetPicture() {
  constexpr int kWidth = 320, kHeight = 200;
  RgbImage image = NewImage(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (y < kLakeHorizon) {
        image.at(x, y) = ToRgb(EveningScene(x, y));
        continue;
      }
      // The water mirrors the scene, shifted sideways by ripples that widen towards the shore.
      const int depth = y - kLakeHorizon;
      const int shift =
          int(std::lround(std::sin(depth * 0.9 + depth * depth * 0.01) * depth / 14.0));
      // One and a half scene rows per water row: depth 10 mirrors row 116.
      const int mirrored = std::max(kLakeHorizon - 1 - depth * 3 / 2, 0);
      Vec colour = EveningScene(std::clamp(x + shift, 0, kWidth - 1), mirrored) * 0.7;
      if (depth % 6 == 0) colour = colour * 0.8;
      image.at(x, y) = ToRgb(colour);
    }
  }
  // A few stars in the dark top of the sky.
  for (int i = 0; i < 40; ++i) {
    // Rows stay at 40 or above, clear of the ridges, which reach row 41 at the highest.
    const int x = int(LatticeValue(i, 7) * kWidth), y = int(LatticeValue(i, 11) * 40);
    image.at(x, y) = {255, 255, 230};
  }
  // Without dithering, which would break up the runs of equal pixels that keep the file small.
  Bytes file = authoring::EncodeIlbm(authoring::Quantize(image, {256, false}));
  constexpr std::size_t kViewerLimit = 65'490;  // the viewer holds the file in one heap block
  if (file.size() >= kViewerLimit) {
    throw std::runtime_error("ABEND.LBM has " + std::to_string(file.size()) +
                             " bytes, more than the ILBM viewer holds");
  }
  return file;
}

}  // namespace demo_disk
