#pragma once
// The display adapter as a whole (VGA, EGA or Hercules, by the machine's configuration) and
// what a monitor shows of it. The register blocks live in their own files (vga_sequencer,
// vga_graphics, vga_attribute, vga_dac, vga_crtc, vga_memory, hercules); the video BIOS in
// video_bios.

#include <cstdint>
#include <vector>

namespace platform {

enum class DisplayKind {
  Text80x25,    // BIOS mode 3 (720×400, 9-dot cells)
  Planar640x480,  // mode 12h
  Mono640x480,    // mode 11h
  Planar640x350,  // mode 10h
  Planar320x200,  // mode 0Dh
  Linear320x200,  // mode 13h
  Hercules720x348,
  Blank,          // no adapter
};

// What the adapter is showing now.
DisplayKind CurrentDisplay();

// One rendered frame at the mode's native size, 0x00RRGGBB per pixel, rows top to bottom.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Renders what a monitor shows now (cursor and blinking phase from the machine clock). Never
// includes the mouse pointer.
void RenderFrame(Frame& frame);

// The 4:3 display aspect the window stretches the frame to (320×200 and 640×350 modes are shown
// as a CRT shows them).
inline constexpr int kDisplayAspectWidth = 4, kDisplayAspectHeight = 3;

// 6-bit DAC value to 8 bits.
constexpr std::uint8_t Expand6To8(std::uint8_t v) { return std::uint8_t((v << 2) | (v >> 4)); }

}  // namespace platform
