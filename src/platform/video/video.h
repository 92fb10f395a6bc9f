#pragma once
// The display adapter as a whole (VGA, EGA or Hercules, by the machine's configuration) and
// what a monitor shows of it. The register blocks live in their own files (vga_sequencer,
// vga_graphics, vga_attribute, vga_dac, vga_crtc, vga_memory, hercules); the video BIOS in
// video_bios.

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace platform {

// Adapter registers and memory, the video BIOS on INT 10h and its power-on mode.
void ResetVideo(Adapter adapter);
// The adapter the last ResetVideo installed.
Adapter InstalledAdapter();

enum class DisplayKind {
  Text80x25,      // BIOS mode 3 (VGA: 720×400 in 9-dot cells) or 7 (Hercules)
  Planar640x480,  // mode 12h
  Mono640x480,    // mode 11h
  Planar640x350,  // mode 10h
  Planar320x200,  // mode 0Dh
  Linear320x200,  // mode 13h
  Hercules720x348,
  Blank,  // no adapter
};

// What the adapter is showing now.
DisplayKind CurrentDisplay();

// The size of the frame RenderFrame gives now and, on a text screen, of a character cell (VGA
// text 720×400 in 9×16 cells, EGA text 640×350 in 8×14, Hercules text 720×350 in 9×14; without
// an adapter a black 640×480).
struct DisplayGeometry {
  int width = 0, height = 0;
  int cellWidth = 0, cellHeight = 0;  // 0 in graphics modes
};
DisplayGeometry CurrentGeometry();

// One rendered frame at the mode's native size, 0x00RRGGBB per pixel, rows top to bottom.
struct Frame {
  using Pixel = std::uint32_t;
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
};

// The same as palette indices and the palette's 0x00RRGGBB colours (every screen of these
// adapters has at most 256), as a screenshot stores it.
struct IndexedFrame {
  using Pixel = std::uint8_t;
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
  std::vector<std::uint32_t> palette;
};

// Renders what a monitor shows now (cursor and blinking phase from the machine clock). Never
// includes the mouse pointer.
void RenderFrame(Frame& frame);
void RenderFrame(IndexedFrame& frame);

// An indexed frame's colours pixel by pixel.
Frame RgbFrame(const IndexedFrame& frame);

// RenderFrame when what a monitor shows may differ from what it showed at the last call of
// RenderFrameIfChanged: true, and `frame` rendered. False, and `frame` left alone, when every
// input of the picture is as it was then (video memory, registers, colours, blinking phase), so
// that a front end looking at an unchanged screen spends almost nothing.
bool RenderFrameIfChanged(Frame& frame);

// The 4:3 display aspect the window stretches the frame to (320×200 and 640×350 modes are shown
// as a CRT shows them).
inline constexpr int kDisplayAspectWidth = 4, kDisplayAspectHeight = 3;

// 6-bit DAC value to 8 bits.
constexpr std::uint8_t Expand6To8(std::uint8_t v) { return std::uint8_t((v << 2) | (v >> 4)); }

}  // namespace platform
