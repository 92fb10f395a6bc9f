/*
 * Reduces a true-colour picture to palette indices in two stages. First the distinct colours and
 * their counts are cut into boxes, each box's weighted mean becomes a palette entry, and k-means
 * moves those entries. Then the pixels are visited row by row from the top left and matched to the
 * finished palette. Both k-means and this last pass search with NearestColour, so they agree on
 * which entry a colour belongs to.
 */
#include "authoring/quantize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace authoring {
namespace {

struct WeightedColour {
  std::array<int, 3> rgb;
  std::uint32_t count;
};

struct Box {
  std::vector<WeightedColour> colours;
  // `extent` starts at -1 so that a box of one colour still reports axis 0 with extent 0. On a tie
  // the earlier component wins, red before green before blue.
  int LongestAxis(int& extent) const {
    std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
    for (const auto& c : colours) {
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], c.rgb[a]);
        high[a] = std::max(high[a], c.rgb[a]);
      }
    }
    int axis = 0;
    extent = -1;
    for (int a = 0; a < 3; ++a) {
      if (high[a] - low[a] > extent) {
        extent = high[a] - low[a];
        axis = a;
      }
    }
    return axis;
  }
};

// The picture's colours in ascending order of their RGB value, each with its count: the pixels'
// values sorted and counted in runs (four bytes a pixel, where a tree of counts took far more).
std::vector<WeightedColour> Histogram(const RgbImage& image) {
  std::vector<std::uint32_t> keys(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), keys.begin(), [](const Rgb& p) {
    // Red goes into the high byte, so that sorting the numbers sorts by red, then green, then
    // blue, and equal colours end up side by side.
    return std::uint32_t((p.red << 16) | (p.green << 8) | p.blue);
  });
  std::sort(keys.begin(), keys.end());
  std::vector<WeightedColour> colours;
  for (std::size_t i = 0; i < keys.size();) {
    const std::uint32_t key = keys[i];
    const std::size_t first = i;
    while (i < keys.size() && keys[i] == key) ++i;
    colours.push_back({{int(key >> 16), int((key >> 8) & 0xFF), int(key & 0xFF)},
                       std::uint32_t(i - first)});
  }
  return colours;
}

// Splits the box with the widest single component until there are `boxes` of them. It returns
// fewer when no box with two colours is left, as for a picture of 5 colours and 16 boxes.
std::vector<Box> MedianCut(std::vector<WeightedColour> colours, int boxes) {
  std::vector<Box> result{Box{std::move(colours)}};
  while (int(result.size()) < boxes) {
    int best = -1, bestExtent = 0, bestAxis = 0;
    for (int i = 0; i < int(result.size()); ++i) {
      if (result[i].colours.size() < 2) continue;
      int extent;
      int axis = result[i].LongestAxis(extent);
      if (extent > bestExtent) {
        best = i;
        bestExtent = extent;
        bestAxis = axis;
      }
    }
    if (best < 0) break;
    auto& source = result[best].colours;
    std::sort(source.begin(), source.end(),
              [bestAxis](const auto& a, const auto& b) { return a.rgb[bestAxis] < b.rgb[bestAxis]; });
    std::uint64_t total = 0;
    for (const auto& c : source) total += c.count;
    std::uint64_t half = 0;
    std::size_t split = 0;
    // Stops before the colour that would reach half the pixels, and leaves at least one colour for
    // the upper box. Counts 1, 1, 6, 2 (half is 5) give split 2: 1, 1 below and 6, 2 above.
    while (split + 1 < source.size() && half + source[split].count < total / 2) {
      half += source[split].count;
      ++split;
    }
    // With counts 9, 1 the loop ends at once with split 0; an empty lower box would have no mean
    // and would divide by zero in MakePalette.
    split = std::max<std::size_t>(split, 1);
    Box upper{std::vector<WeightedColour>(source.begin() + split, source.end())};
    source.resize(split);
    source.shrink_to_fit();  // otherwise every box keeps its parent's whole capacity
    // `source` refers into `result`, and push_back may move the boxes, so this must follow the
    // last use of `source`.
    result.push_back(std::move(upper));
  }
  return result;
}

int Distance(const Rgb& a, int red, int green, int blue) {
  int dr = a.red - red, dg = a.green - green, db = a.blue - blue;
  // At most 9 * 255 * 255 = 585,225, well inside an int.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Each round assigns all colours against the unchanged palette and only then moves the entries to
// the weighted means.
void RefineWithKMeans(std::vector<Rgb>& palette, const std::vector<WeightedColour>& colours) {
  for (int round = 0; round < 6; ++round) {
    std::vector<std::array<double, 4>> sums(palette.size(), {0, 0, 0, 0});
    for (const auto& c : colours) {
      auto& sum = sums[NearestColour(palette, c.rgb[0], c.rgb[1], c.rgb[2])];
      for (int a = 0; a < 3; ++a) sum[a] += double(c.rgb[a]) * c.count;
      sum[3] += c.count;
    }
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // An entry that no colour chose keeps its value; its mean would be 0 / 0.
      if (sums[i][3] == 0) continue;
      palette[i] = {std::uint8_t(sums[i][0] / sums[i][3] + 0.5),
                    std::uint8_t(sums[i][1] / sums[i][3] + 0.5),
                    std::uint8_t(sums[i][2] / sums[i][3] + 0.5)};
    }
  }
}

std::vector<Rgb> MakePalette(const RgbImage& image, int colours) {
  std::vector<WeightedColour> histogram = Histogram(image);
  std::vector<Rgb> palette;
  // MedianCut takes its own copy, since k-means still needs the whole histogram afterwards.
  for (const Box& box : MedianCut(histogram, colours)) {
    std::array<double, 4> sum{0, 0, 0, 0};
    for (const auto& c : box.colours) {
      for (int a = 0; a < 3; ++a) sum[a] += double(c.rgb[a]) * c.count;
      sum[3] += c.count;
    }
    palette.push_back({std::uint8_t(sum[0] / sum[3] + 0.5), std::uint8_t(sum[1] / sum[3] + 0.5),
                       std::uint8_t(sum[2] / sum[3] + 0.5)});
  }
  RefineWithKMeans(palette, histogram);
  // Padding comes after k-means so that the black entries attract no colours there.
  palette.resize(std::size_t(colours));  // unused entries black
  return palette;
}

}  // namespace

// On a tie the lowest index wins. The result is a byte, so the palette may hold at most 256
// entries.
std::uint8_t NearestColour(const std::vector<Rgb>& palette, int red, int green, int blue) {
  int best = 0, bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < int(palette.size()); ++i) {
    int d = Distance(palette[i], red, green, blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return std::uint8_t(best);
}

IndexedImage Quantize(const RgbImage& image, const QuantizeOptions& options) {
  IndexedImage result{image.width, image.height,
                      std::vector<std::uint8_t>(image.pixels.size()),
                      MakePalette(image, options.colours)};
  // Error diffusion works on a copy of the picture in wider numbers.
  std::vector<std::array<int, 3>> work(image.pixels.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    work[i] = {image.pixels[i].red, image.pixels[i].green, image.pixels[i].blue};
  }
  auto spread = [&](int x, int y, const std::array<int, 3>& error, int weight) {
    if (x < 0 || x >= image.width || y >= image.height) return;
    auto& target = work[std::size_t(y) * image.width + x];
    // The division drops fractions towards zero: an error of 10 passes on 4, 1, 3 and 0, not the
    // full 10.
    for (int a = 0; a < 3; ++a) target[a] += error[a] * weight / 16;
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      auto& value = work[std::size_t(y) * image.width + x];
      // Errors received from neighbours can push a component outside 0 to 255; clamping here keeps
      // them from piling up.
      for (int& component : value) component = std::clamp(component, 0, 255);
      std::uint8_t index = NearestColour(result.palette, value[0], value[1], value[2]);
      result.at(x, y) = index;
      if (!options.dither) continue;
      const Rgb& chosen = result.palette[index];
      std::array<int, 3> error{value[0] - chosen.red, value[1] - chosen.green,
                               value[2] - chosen.blue};
      // All four targets come later in the scan, so no pixel changes after its index is chosen.
      spread(x + 1, y, error, 7);
      spread(x - 1, y + 1, error, 3);
      spread(x, y + 1, error, 5);
      spread(x + 1, y + 1, error, 1);
    }
  }
  return result;
}

}  // namespace authoring
