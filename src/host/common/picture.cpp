#include "host/common/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/video.h"

namespace host {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kMaxUpscaledSide = 8192;  // within every renderer's texture limit
// The largest enlargement (the 640×480 menu's on a 3840×2160 screen, 10.5 MB), so that the window
// stays small on any screen.
constexpr long kMaxUpscaledPixels = 1920L * 1440;

// The arrow: 'X' outline, 'o' fill, '.' transparent; the tip is the top-left pixel.
constexpr std::array<std::string_view, 16> kArrow{
    "X.........", "XX........", "XoX.......", "XooX......", "XoooX.....", "XooooX....",
    "XoooooX...", "XooooooX..", "XoooooooX.", "XoooooXXXX", "XooXooX...", "XoX.XooX..",
    "XX..XooX..", "X....XooX.", ".....XooX.", "......XX..",
};

void Put(platform::Frame& frame, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
  frame.pixels[std::size_t(y) * frame.width + x] = colour;
}

void DrawArrow(platform::Frame& frame, int tipX, int tipY) {
  int columnsPerPixel = frame.width < 640 ? 2 : 1;
  for (int row = 0; row < int(kArrow.size()); ++row) {
    for (int column = 0; column < int(kArrow[row].size()); column += columnsPerPixel) {
      char cell = kArrow[row][column];
      if (cell == '.') continue;
      Put(frame, tipX + column / columnsPerPixel, tipY + row, cell == 'X' ? kBlack : kWhite);
    }
  }
}

void InvertCell(platform::Frame& frame, int left, int top) {
  constexpr int kCellWidth = 9, kCellHeight = 16;
  for (int y = std::max(top, 0); y < std::min(top + kCellHeight, frame.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + kCellWidth, frame.width); ++x)
      frame.pixels[std::size_t(y) * frame.width + x] ^= kWhite;
  }
}

// Whether nearest sampling from `frameWidth` × `frameHeight` to `width` × `height` keeps every
// pixel: it drops columns or rows only where it shrinks.
bool NearestKeepsEveryPixel(int width, int height, int frameWidth, int frameHeight) {
  return frameWidth > 0 && frameHeight > 0 && width >= frameWidth && height >= frameHeight;
}

// Whole factors in both directions, the height's nearest to 4:3, the largest that fits; nothing
// when not even one does.
std::optional<PictureLayout> IntegerLayout(int frameWidth, int frameHeight, int outputWidth,
                                           int outputHeight) {
  for (int factor = outputWidth / frameWidth; factor >= 1; --factor) {
    const int width = factor * frameWidth;
    const double wantedHeight =
        double(width) * platform::kDisplayAspectHeight / platform::kDisplayAspectWidth;
    const int heightFactor = std::max(1, int(std::lround(wantedHeight / frameHeight)));
    const int height = heightFactor * frameHeight;
    if (height > outputHeight) continue;
    PictureLayout layout;
    layout.destination = {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
    layout.upscaleX = factor;
    layout.upscaleY = heightFactor;
    return layout;
  }
  return std::nullopt;
}

// The colour of a frame enlarged by whole factors with nearest sampling, at a position of the
// enlarged picture (in its pixels, centres at .5), blended linearly between its neighbours.
struct Sampler {
  const platform::Frame& frame;
  int factorX, factorY;

  std::uint32_t At(double x, double y) const {
    const int width = frame.width * factorX, height = frame.height * factorY;
    const auto [x0, x1, tx] = Neighbours(x, width);
    const auto [y0, y1, ty] = Neighbours(y, height);
    const std::uint32_t a = Pixel(x0, y0), b = Pixel(x1, y0), c = Pixel(x0, y1), d = Pixel(x1, y1);
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      auto channel = [shift](std::uint32_t colour) { return double((colour >> shift) & 0xFF); };
      const double top = channel(a) + (channel(b) - channel(a)) * tx;
      const double bottom = channel(c) + (channel(d) - channel(c)) * tx;
      result |= std::uint32_t(std::lround(top + (bottom - top) * ty)) << shift;
    }
    return result;
  }

 private:
  struct Pair {
    int low, high;
    double weight;
  };
  static Pair Neighbours(double position, int size) {
    const double centre = std::clamp(position - 0.5, 0.0, double(size - 1));
    const int low = int(centre);
    return {low, std::min(low + 1, size - 1), centre - low};
  }
  std::uint32_t Pixel(int x, int y) const {
    return frame.pixels[std::size_t(y / factorY) * frame.width + std::size_t(x / factorX)];
  }
};

// The sharp mode's whole factors of the nearest-sampled enlargement from a frame to `width` ×
// `height` pixels. A picture that is a whole multiple both ways needs no more than that: the
// factors themselves. Otherwise on each axis the smallest factor from which the linear step
// enlarges by less than twofold, so that each pixel edge blends over fewer than two output
// pixels while the enlargement stays small; at least two where the picture is enlarged at all,
// so that a window up to twice the frame's size blends as little. On screens beyond 3840×2160 an
// enlargement larger than kMaxUpscaledPixels gives up a step on the axis that then enlarges less.
std::pair<int, int> SharpFactors(int frameWidth, int frameHeight, int width, int height) {
  if (width % frameWidth == 0 && height % frameHeight == 0)
    return {std::max(1, width / frameWidth), std::max(1, height / frameHeight)};
  auto factor = [](int frame, int size) {
    return size <= frame ? 1 : std::max(2, size / (2 * frame) + 1);
  };
  int x = std::min(factor(frameWidth, width), kMaxUpscaledSide / frameWidth);
  int y = std::min(factor(frameHeight, height), kMaxUpscaledSide / frameHeight);
  // What the linear step would enlarge by with one step less on an axis.
  auto rest = [](int frame, int size, int steps) { return double(size) / (frame * (steps - 1)); };
  while ((x > 1 || y > 1) && long(x) * frameWidth * y * frameHeight > kMaxUpscaledPixels) {
    if (y > 1 && (x == 1 || rest(frameHeight, height, y) <= rest(frameWidth, width, x))) {
      --y;
    } else {
      --x;
    }
  }
  return {x, y};
}

}  // namespace

PictureLayout LayoutPicture(int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                            ScalingMode mode) {
  PictureLayout layout;
  if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return layout;
  if (mode == ScalingMode::Integer) {
    if (auto whole = IntegerLayout(frameWidth, frameHeight, outputWidth, outputHeight))
      return *whole;
  }
  int w = std::min(outputWidth,
                   outputHeight * platform::kDisplayAspectWidth / platform::kDisplayAspectHeight);
  int h = w * platform::kDisplayAspectHeight / platform::kDisplayAspectWidth;
  layout.destination = {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
  if (mode == ScalingMode::Smooth) return layout;
  std::tie(layout.upscaleX, layout.upscaleY) = SharpFactors(frameWidth, frameHeight, w, h);
  return layout;
}

bool NearestKeepsEveryPixel(const PictureLayout& layout, int frameWidth, int frameHeight) {
  return NearestKeepsEveryPixel(layout.destination.w, layout.destination.h, frameWidth,
                                frameHeight);
}

int ScreenshotFactor(int frameWidth, int outputWidth, int outputHeight) {
  if (frameWidth <= 0) return 1;
  const int byWidth = outputWidth / frameWidth;
  const int byHeight =
      outputHeight * platform::kDisplayAspectWidth / (frameWidth * platform::kDisplayAspectHeight);
  return std::max(1, std::min(byWidth, byHeight));
}

platform::Frame ScaleFrame(const platform::Frame& frame, int width, int height, ScalingMode mode) {
  platform::Frame scaled;
  if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0) return scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(std::size_t(width) * std::size_t(height));
  // Nearest only where it keeps every pixel column and row: a smaller picture is smoothed.
  const bool nearest = mode == ScalingMode::Integer &&
                       NearestKeepsEveryPixel(width, height, frame.width, frame.height);
  const auto [factorX, factorY] = mode == ScalingMode::Sharp
                                      ? SharpFactors(frame.width, frame.height, width, height)
                                      : std::pair{1, 1};
  const Sampler sampler{frame, factorX, factorY};
  const double stepX = double(frame.width) * factorX / width;
  const double stepY = double(frame.height) * factorY / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t& out = scaled.pixels[std::size_t(y) * width + x];
      if (nearest) {
        out = frame.pixels[std::size_t(y * frame.height / height) * frame.width +
                           std::size_t(x * frame.width / width)];
      } else {
        out = sampler.At((x + 0.5) * stepX, (y + 0.5) * stepY);
      }
    }
  }
  return scaled;
}

bool InsidePicture(const PictureLayout& layout, int outputX, int outputY) {
  const Rect& d = layout.destination;
  return outputX >= d.x && outputX < d.x + d.w && outputY >= d.y && outputY < d.y + d.h;
}

FramePoint FramePointAt(const PictureLayout& layout, int frameWidth, int frameHeight, int outputX,
                        int outputY) {
  const Rect& d = layout.destination;
  if (d.w <= 0 || d.h <= 0) return {};
  int x = int((std::int64_t(outputX) - d.x) * frameWidth / d.w);
  int y = int((std::int64_t(outputY) - d.y) * frameHeight / d.h);
  return {std::clamp(x, 0, frameWidth - 1), std::clamp(y, 0, frameHeight - 1)};
}

void DrawPointer(platform::Frame& frame, const platform::MousePointerView& pointer) {
  if (!pointer.visible) return;
  if (pointer.textMode) {
    InvertCell(frame, pointer.frameX, pointer.frameY);
  } else {
    DrawArrow(frame, pointer.frameX, pointer.frameY);
  }
}

void FillRect(platform::Frame& frame, const Rect& area, std::uint32_t colour) {
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) Put(frame, x, y, colour);
  }
}

void DrawText(platform::Frame& frame, int left, int top, std::string_view cp437,
              std::uint32_t colour) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const int x = left + kOverlayGlyph * int(i);
    for (int row = 0; row < kOverlayGlyph; ++row) {
      const std::uint8_t bits = platform::BiosGlyphRow(std::uint8_t(cp437[i]), row, kOverlayGlyph);
      for (int column = 0; column < kOverlayGlyph; ++column) {
        if (bits & (0x80 >> column)) Put(frame, x + column, top + row, colour);
      }
    }
  }
}

void DrawNote(platform::Frame& frame, std::string_view text) {
  constexpr int kMargin = 4, kPad = 2;
  std::vector<std::string_view> lines;
  std::size_t longest = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start || end < text.size()) lines.push_back(text.substr(start, end - start));
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  FillRect(frame,
           {kMargin, kMargin, 2 * kPad + kOverlayGlyph * int(longest),
            2 * kPad + kOverlayGlyph * int(lines.size())},
           kBlack);
  for (std::size_t line = 0; line < lines.size(); ++line)
    DrawText(frame, kMargin + kPad, kMargin + kPad + kOverlayGlyph * int(line), lines[line],
             kWhite);
}

}  // namespace host
