#include "platform/runtime/graph_driver.h"

#include <algorithm>

#include "platform/pc/memory.h"
#include "platform/pc/ports.h"

namespace platform::vga_driver {
namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr std::uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;
constexpr std::uint8_t kMapMask = 0x02;
constexpr std::uint8_t kSetReset = 0x00, kEnableSetReset = 0x01, kDataRotate = 0x03,
                       kReadMapSelect = 0x04, kGraphicsMode = 0x05, kBitMask = 0x08;
constexpr std::uint8_t kAllPlanes = 0x0F;

void SetGraphics(std::uint8_t index, std::uint8_t value) {
  PortOut(kGraphicsIndex, index);
  PortOut(kGraphicsData, value);
}

void SetMapMask(std::uint8_t planes) {
  PortOut(kSequencerIndex, kMapMask);
  PortOut(kSequencerData, planes);
}

bool RowOnScreen(int y) { return y >= 0 && y < kHeight; }

std::uint16_t ByteOffset(int byteColumn, int y) {
  return static_cast<std::uint16_t>(y * kBytesPerRow + byteColumn);
}

}  // namespace

void BeginDraw(std::uint8_t colour, RasterOp op) {
  SetMapMask(kAllPlanes);
  SetGraphics(kGraphicsMode, 0x00);  // write mode 0, read mode 0
  SetGraphics(kSetReset, colour & 0x0F);
  SetGraphics(kEnableSetReset, kAllPlanes);
  SetGraphics(kDataRotate, static_cast<std::uint8_t>(op));
}

void WriteMasked(int byteColumn, int y, std::uint8_t mask) {
  if (mask == 0 || byteColumn < 0 || byteColumn >= kBytesPerRow || !RowOnScreen(y)) return;
  const std::uint16_t offset = ByteOffset(byteColumn, y);
  SetGraphics(kBitMask, mask);
  MemRead(kVideoSegment, offset);  // loads the latches with the pixels the mask keeps
  MemWrite(kVideoSegment, offset, 0xFF);
}

void FillBytes(int byteColumn, int y, int count) {
  const int first = std::max(byteColumn, 0), end = std::min(byteColumn + count, kBytesPerRow);
  if (first >= end || !RowOnScreen(y)) return;
  SetGraphics(kBitMask, 0xFF);
  FillMem(kVideoSegment, ByteOffset(first, y), static_cast<std::size_t>(end - first), 0xFF);
}

void EndDraw() {
  SetGraphics(kSetReset, 0x00);
  SetGraphics(kEnableSetReset, 0x00);
  SetGraphics(kDataRotate, 0x00);
  SetGraphics(kReadMapSelect, 0x00);
  SetGraphics(kGraphicsMode, 0x00);
  SetGraphics(kBitMask, 0xFF);
  SetMapMask(kAllPlanes);
}

std::uint8_t ReadPixel(int x, int y) {
  if (!OnScreen(x, y)) return 0;
  SetGraphics(kGraphicsMode, 0x00);
  const std::uint16_t offset = ByteOffset(x / 8, y);
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  std::uint8_t colour = 0;
  for (std::uint8_t plane = 0; plane < 4; ++plane) {
    SetGraphics(kReadMapSelect, plane);
    if (MemRead(kVideoSegment, offset) & bit) colour |= static_cast<std::uint8_t>(1 << plane);
  }
  EndDraw();
  return colour;
}

}  // namespace platform::vga_driver
