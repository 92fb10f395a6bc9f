#include "host/sdl/picture.h"

#include <algorithm>
#include <array>

#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/video.h"

namespace host::sdl {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kMaxUpscaledSide = 8192;  // within every renderer's texture limit

// The arrow: 'X' outline, 'o' fill, '.' transparent; the tip is the top-left pixel.
constexpr std::array<std::string_view, 16> kArrow{
    "X.........", "XX........", "XoX.......", "XooX......", "XoooX.....", "XooooX....",
    "XoooooX...", "XooooooX..", "XoooooooX.", "XoooooXXXX", "XooXooX...", "XoX.XooX..",
    "XX..XooX..", "X....XooX.", ".....XooX.", "......XX..",
};

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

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

}  // namespace

PictureLayout LayoutPicture(int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
  PictureLayout layout;
  if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return layout;
  int w = std::min(outputWidth,
                   outputHeight * platform::kDisplayAspectWidth / platform::kDisplayAspectHeight);
  int h = w * platform::kDisplayAspectHeight / platform::kDisplayAspectWidth;
  layout.destination = {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
  layout.upscaleX = std::clamp(CeilDiv(w, frameWidth), 1, kMaxUpscaledSide / frameWidth);
  layout.upscaleY = std::clamp(CeilDiv(h, frameHeight), 1, kMaxUpscaledSide / frameHeight);
  return layout;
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

void DrawNote(platform::Frame& frame, std::string_view text) {
  constexpr int kMargin = 4, kPad = 2, kGlyph = 8;
  int right = kMargin + 2 * kPad + kGlyph * int(text.size());
  for (int y = kMargin; y < kMargin + 2 * kPad + kGlyph; ++y) {
    for (int x = kMargin; x < right; ++x) Put(frame, x, y, kBlack);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    int left = kMargin + kPad + kGlyph * int(i);
    for (int row = 0; row < kGlyph; ++row) {
      std::uint8_t bits = platform::BiosGlyphRow(std::uint8_t(text[i]), row, kGlyph);
      for (int column = 0; column < kGlyph; ++column) {
        if (bits & (0x80 >> column)) Put(frame, left + column, kMargin + kPad + row, kWhite);
      }
    }
  }
}

}  // namespace host::sdl
