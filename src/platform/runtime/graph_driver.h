#pragma once
// The pixel level of the graphics library's VGA driver for the 640×480 16-colour planar mode.
// It reaches the adapter only through the sequencer and graphics controller ports and the
// memory at A000h, as a driver on a real PC does.
//
// Writes use write mode 0 with set/reset: the colour goes into the set/reset register with all
// four planes enabled, the logical function selects copy or exclusive-or, and the bit mask picks
// the pixels of a byte. A masked write first reads the byte so that the latches hold the pixels
// the mask leaves alone. A drawing sequence runs between BeginDraw and EndDraw; EndDraw leaves
// the plain-write state that a mode set leaves (write mode 0, no rotation or function,
// set/reset off, bit mask FFh, map mask 0Fh).

#include <cstdint>
#include <cstdlib>

namespace platform::vga_driver {

inline constexpr int kWidth = 640, kHeight = 480, kBytesPerRow = kWidth / 8;
inline constexpr std::uint16_t kVideoSegment = 0xA000;

enum class RasterOp : std::uint8_t { Copy = 0x00, Xor = 0x18 };  // graphics controller index 3

void BeginDraw(std::uint8_t colour, RasterOp op);
// Writes the pixels of `mask` in byte `byteColumn` of row `y`; positions off the screen are
// skipped.
void WriteMasked(int byteColumn, int y, std::uint8_t mask);
// Writes every pixel of `count` whole bytes from `byteColumn` on, cut to the row (copy only:
// the latches are not loaded).
void FillBytes(int byteColumn, int y, int count);
void EndDraw();

// The colour number of a pixel, from the four planes through read map select; 0 off the screen.
std::uint8_t ReadPixel(int x, int y);

constexpr bool OnScreen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

// Bresenham's line from (x1, y1) to (x2, y2), both end points included, each point once.
template <typename Plot>
void BresenhamLine(int x1, int y1, int x2, int y2, Plot&& plot) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y1 += stepY;
    }
  }
}

}  // namespace platform::vga_driver
