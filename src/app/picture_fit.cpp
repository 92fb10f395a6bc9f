// Scaling by area: every source pixel is added to the result pixels it falls on, so the rows and
// the passes of an interlaced picture can come in any order and only the sums of the result's
// pixels are kept. Fitting a 256-colour picture to its screen's tall pixels can widen it a
// little while it shrinks in height: a source column then covers more than one result column.

#include "app/picture_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "authoring/picture_reader.h"
#include "host/common/module_loader.h"

namespace app {
namespace {

// How much taller than wide a pixel of `screen` shows on a 4:3 monitor.
double PixelAspect(PngSize screen) { return (3.0 / screen.height) / (4.0 / screen.width); }

struct Span {
  int first, end;  // the result's columns or rows [first, end)
};

// The result lines that each of `from` source lines falls on, for `to` result lines.
std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(from));
  for (int i = 0; i < from; ++i) {
    const int first = int(std::int64_t(i) * to / from);
    spans[std::size_t(i)] = {first, std::max(first + 1, int(std::int64_t(i + 1) * to / from))};
  }
  return spans;
}

}  // namespace

PngSize FittedSize(PngSize source, PngSize screen) {
  if (source.width <= screen.width && source.height <= screen.height) return source;
  const double aspect = PixelAspect(screen);
  // Source pixels per screen pixel width: the displayed picture must fit both ways.
  const double scale =
      std::min(double(screen.width) / source.width, screen.height * aspect / source.height);
  return {std::clamp(int(std::lround(source.width * scale)), 1, screen.width),
          std::clamp(int(std::lround(source.height * scale / aspect)), 1, screen.height)};
}

const authoring::PictureReading& PictureReader() {
  static const authoring::PictureReading* reading =
      host::ModuleFunction<authoring::PictureReadingFunction>(authoring::kPictureReadingModule,
                                                              authoring::kPictureReadingSymbol)();
  return *reading;
}

authoring::RgbImage ReadPictureAtSize(const std::filesystem::path& path, PngSize source,
                                      PngSize size) {
  if (size.width == source.width && size.height == source.height) return PictureReader().read(path);
  struct Sum {
    std::array<std::uint64_t, 3> colour{};
    std::uint64_t count = 0;
  };
  std::vector<Sum> sums(std::size_t(size.width) * std::size_t(size.height));
  const std::vector<Span> columns = Spans(source.width, size.width);
  const std::vector<Span> rows = Spans(source.height, size.height);
  PictureReader().rows(
      path, source, [&](int y, int firstX, int stepX, const authoring::Rgb* pixels, int count) {
        for (int row = rows[std::size_t(y)].first; row < rows[std::size_t(y)].end; ++row) {
          Sum* line = &sums[std::size_t(row) * std::size_t(size.width)];
          for (int i = 0; i < count; ++i) {
            const Span span = columns[std::size_t(firstX + i * stepX)];
            for (int column = span.first; column < span.end; ++column) {
              Sum& sum = line[column];
              sum.colour[0] += pixels[i].red;
              sum.colour[1] += pixels[i].green;
              sum.colour[2] += pixels[i].blue;
              ++sum.count;
            }
          }
        }
      });
  authoring::RgbImage image{size.width, size.height, std::vector<authoring::Rgb>(sums.size())};
  for (std::size_t i = 0; i < sums.size(); ++i) {
    const Sum& sum = sums[i];
    if (sum.count == 0) continue;
    auto mean = [&](int c) { return std::uint8_t((sum.colour[c] + sum.count / 2) / sum.count); };
    image.pixels[i] = {mean(0), mean(1), mean(2)};
  }
  return image;
}

}  // namespace app
