#pragma once
// Where the emulated picture goes in the window, and what the window draws over it.
//
// In the sharp and smooth modes the picture fills the largest 4:3 rectangle that fits the window,
// centred (320×200 and 640×350 frames stretched as a CRT shows them). Sharp first enlarges it by
// small whole factors with nearest sampling, then scales that to the rectangle with linear
// sampling, which enlarges by less than twofold (or shrinks, in a window below twice the frame's
// size): the pixels stay sharp, each edge blends over fewer than two output pixels, and the
// enlargement stays a fraction of a large screen's size. A rectangle that is a whole multiple of
// the frame both ways is the enlargement itself. Smooth scales linearly at once. Integer shows
// every pixel as a block of whole numbers of output pixels, the height's factor the one nearest to
// 4:3, with borders.

#include <cstdint>
#include <string_view>

#include "host/common/front_end.h"
#include "platform/pc/mouse.h"
#include "platform/video/video.h"

namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct PictureLayout {
  Rect destination;                // in output pixels
  int upscaleX = 1, upscaleY = 1;  // whole factors of the nearest-sampled step (sharp, integer)
  bool operator==(const PictureLayout&) const = default;
};

PictureLayout LayoutPicture(int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                            ScalingMode mode = ScalingMode::Sharp);

// Whether the frame drawn to the layout's destination with nearest sampling keeps every pixel
// column and row (the destination is at least the frame's size both ways).
bool NearestKeepsEveryPixel(const PictureLayout& layout, int frameWidth, int frameHeight);

// The screenshot "as seen": k·W × k·W·3/4 pixels for a frame of width W, k the largest whole
// factor for which that fits the output (at least 1).
int ScreenshotFactor(int frameWidth, int outputWidth, int outputHeight);

// `frame` scaled to `width` × `height` as the window draws it in `mode` (pixel centres aligned,
// edges clamped).
platform::Frame ScaleFrame(const platform::Frame& frame, int width, int height, ScalingMode mode);

bool InsidePicture(const PictureLayout& layout, int outputX, int outputY);

struct FramePoint {
  int x = 0, y = 0;
  bool operator==(const FramePoint&) const = default;
};
// The frame pixel under an output pixel, clamped to the frame.
FramePoint FramePointAt(const PictureLayout& layout, int frameWidth, int frameHeight, int outputX,
                        int outputY);

// The mouse pointer: an arrow with its tip at the position in graphics modes (drawn at half
// width on 320-wide frames, as its 640-unit shape), the cell inverted in text mode.
void DrawPointer(platform::Frame& frame, const platform::MousePointerView& pointer);

// The window's own texts over the picture are in the BIOS 8×8 font.
inline constexpr int kOverlayGlyph = 8;

void FillRect(platform::Frame& frame, const Rect& area, std::uint32_t colour);
// One line of CP437 text with its glyphs' top-left corner at `left`, `top` (only the glyphs'
// pixels drawn; what lies outside the frame is left out).
void DrawText(platform::Frame& frame, int left, int top, std::string_view cp437,
              std::uint32_t colour);

// A short note of the window's own (CP437 text, lines split at '\n') in the top-left corner, in
// the BIOS 8×8 font.
void DrawNote(platform::Frame& frame, std::string_view text);

}  // namespace host
