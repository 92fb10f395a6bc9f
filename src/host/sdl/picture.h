#pragma once
// Where the emulated picture goes in the window, and what the window draws over it.
//
// The picture fills the largest 4:3 rectangle that fits the window, centred (320×200 and 640×350
// frames stretched as a CRT shows them). It is first enlarged by whole factors with nearest
// sampling to at least that rectangle, then scaled down to it with linear sampling: the pixels
// stay sharp and the last, fractional step blends at most neighbouring pixels.

#include <string_view>

#include "platform/pc/mouse.h"
#include "platform/video/video.h"

namespace host::sdl {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct PictureLayout {
  Rect destination;                // in output pixels
  int upscaleX = 1, upscaleY = 1;  // whole factors of the nearest-sampled step
  bool operator==(const PictureLayout&) const = default;
};

PictureLayout LayoutPicture(int frameWidth, int frameHeight, int outputWidth, int outputHeight);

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

// A short note of the window's own (CP437 text) in the top-left corner, in the BIOS 8×8 font.
void DrawNote(platform::Frame& frame, std::string_view text);

}  // namespace host::sdl
