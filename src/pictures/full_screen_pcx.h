#pragma once
#include <cstdint>

#include "pictures/pcx_header.h"
#include "platform/runtime/short_string.h"
namespace pictures {
// The screen a picture's header chooses: 640×480 in 16 colours as the graphics library opened
// it, or one of four BIOS modes. Scan line n (from 1) lands on screen row n + firstRow − 1, so
// rows − firstRow lines of a picture show; planar lines show at most `width` / 8 bytes a plane.
struct FullScreenMode {
  std::uint8_t biosMode;  // 12h: the graphics library's mode stays
  std::uint16_t width, rows;
  std::uint8_t firstRow;
};
FullScreenMode FullScreenModeOf(const PcxHeader& header);

// The line buffer it takes from the heap for each picture.
inline constexpr std::uint16_t kFullScreenLineBufferBytes = 4096;
// Shows a PCX picture on the whole screen in the mode its header asks for (menu background and
// kind p entries); appends ".PCX" to a name without a dot.
void ShowFullScreenPcx(const platform::String255& fileName);
// Back to the start state (no picture open).
void ResetFullScreenPcx();
}  // namespace pictures
