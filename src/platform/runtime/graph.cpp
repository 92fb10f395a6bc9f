// The graphics library's calls on top of the VGA driver (graph_driver): start and end through
// the video BIOS, the drawing state (colour, write mode, fill), and the shapes cut into byte
// writes: a line gathers its consecutive pixels of one byte into one masked write, a bar fills
// the inner bytes of each row whole, a character writes each glyph row as one or two masked
// bytes.

#include "platform/runtime/graph.h"

#include <algorithm>
#include <utility>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/runtime/graph_driver.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/fonts/bios_fonts.h"

namespace platform {
namespace {

using vga_driver::RasterOp;

constexpr std::uint8_t kDefaultColour = 15;
constexpr std::uint8_t kVgaHiBiosMode = 0x12, kColourTextBiosMode = 0x03;

struct GraphState {
  bool open = false;
  int result = kGrOk;
  std::uint8_t colour = kDefaultColour;
  RasterOp lineOp = RasterOp::Copy;
  std::uint16_t fillPattern = kSolidFill;
  std::uint8_t fillColour = kDefaultColour;
  std::uint8_t textModeBefore = kColourTextBiosMode;  // the BIOS mode CloseGraph goes back to
};

GraphState graph;

void SetBiosMode(std::uint8_t mode) {
  Registers regs;
  regs.ax = mode;
  Intr(0x10, regs);
}

// A VGA-class video BIOS answers the display-combination call with AL = 1Ah.
bool VgaBiosPresent() {
  Registers regs;
  regs.ax = 0x1A00;
  Intr(0x10, regs);
  return regs.al() == 0x1A;
}

std::uint8_t CurrentTextMode() {
  const std::uint8_t mode = MemRead(kBiosDataSegment, kBiosVideoMode) & 0x7F;
  return mode <= 3 || mode == 7 ? mode : kColourTextBiosMode;
}

int CheckRequest(std::int16_t& driver, std::int16_t& mode) {
  if (driver != kDetect && driver != kVgaDriver) return kGrInvalidDriver;
  if (!VgaBiosPresent()) return kGrNotDetected;
  if (driver == kDetect) {
    driver = kVgaDriver;
    mode = kVgaHi;
  }
  return mode == kVgaHi ? kGrOk : kGrInvalidMode;
}

bool CanDraw() {
  if (!graph.open) graph.result = kGrNoInitGraph;
  return graph.open;
}

constexpr int FloorDiv8(int value) { return value >= 0 ? value / 8 : -((7 - value) / 8); }

// Writes one row of 8 pixels (bit 7 leftmost) whose left pixel is at x.
void WriteByteRow(int x, int y, std::uint8_t bits) {
  const int column = FloorDiv8(x), shift = x - 8 * column;
  vga_driver::WriteMasked(column, y, static_cast<std::uint8_t>(bits >> shift));
  if (shift != 0)
    vga_driver::WriteMasked(column + 1, y, static_cast<std::uint8_t>(bits << (8 - shift)));
}

// A line that lies wholly beyond one edge of the screen has no visible pixel.
bool WhollyOffScreen(int x1, int y1, int x2, int y2) {
  using vga_driver::kHeight, vga_driver::kWidth;
  return (x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= kWidth && x2 >= kWidth) ||
         (y1 >= kHeight && y2 >= kHeight);
}

}  // namespace

void ResetGraph() { graph = GraphState{}; }

int RegisterBGIDriver() {
  PlatformCall();
  if (graph.open) {
    graph.result = kGrError;
    return kGrError;
  }
  return 0;
}

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*driverPath*/) {
  PlatformCall();
  const int code = CheckRequest(driver, mode);
  if (code != kGrOk) {
    graph.result = code;
    driver = static_cast<std::int16_t>(code);
    return;
  }
  const std::uint8_t textModeBefore = graph.open ? graph.textModeBefore : CurrentTextMode();
  SetBiosMode(kVgaHiBiosMode);  // clears the screen, default palette, controller in plain state
  graph = GraphState{};
  graph.open = true;
  graph.textModeBefore = textModeBefore;
}

int GraphResult() {
  PlatformCall();
  return std::exchange(graph.result, kGrOk);
}

std::string GraphErrorMsg(int code) {
  PlatformCall();
  switch (code) {
    case kGrOk:
      return "No error";
    case kGrNoInitGraph:
      return "Graphics not started";
    case kGrNotDetected:
      return "No VGA-compatible adapter found";
    case kGrFileNotFound:
      return "Device driver file not found";
    case kGrInvalidDriver:
      return "Invalid graphics driver";
    case kGrNoLoadMem:
      return "Not enough memory for the graphics driver";
    case kGrInvalidMode:
      return "Invalid graphics mode for this driver";
    case kGrError:
      return "Graphics error";
    default:
      return "Unknown graphics error " + std::to_string(code);
  }
}

void CloseGraph() {
  PlatformCall();
  if (!graph.open) return;
  SetBiosMode(graph.textModeBefore);
  graph.open = false;
}

bool GraphicsOpen() {
  PlatformCall();
  return graph.open;
}

void SetColor(std::uint16_t colour) {
  PlatformCall();
  graph.colour = static_cast<std::uint8_t>(colour);
}

std::uint8_t GetColor() {
  PlatformCall();
  return graph.colour;
}

void SetWriteMode(int mode) {
  PlatformCall();
  if (mode == kCopyPut) graph.lineOp = RasterOp::Copy;
  if (mode == kXorPut) graph.lineOp = RasterOp::Xor;
}

void SetFillStyle(std::uint16_t pattern, std::uint16_t colour) {
  PlatformCall();
  graph.fillPattern = pattern;
  graph.fillColour = static_cast<std::uint8_t>(colour);
}

std::uint16_t GetPixel(int x, int y) {
  PlatformCall();
  return graph.open ? vga_driver::ReadPixel(x, y) : 0;
}

void PutPixel(int x, int y, std::uint16_t colour) {
  PlatformCall();
  if (!CanDraw() || !vga_driver::OnScreen(x, y)) return;
  vga_driver::BeginDraw(static_cast<std::uint8_t>(colour), RasterOp::Copy);
  vga_driver::WriteMasked(x / 8, y, static_cast<std::uint8_t>(0x80 >> (x % 8)));
  vga_driver::EndDraw();
}

void Line(int x1, int y1, int x2, int y2) {
  PlatformCall();
  if (!CanDraw() || WhollyOffScreen(x1, y1, x2, y2)) return;
  vga_driver::BeginDraw(graph.colour, graph.lineOp);
  // The points of a line never come back to a byte they left, so each byte is written once.
  int column = 0, row = -1;
  std::uint8_t mask = 0;
  vga_driver::BresenhamLine(x1, y1, x2, y2, [&](int x, int y) {
    if (!vga_driver::OnScreen(x, y)) return;
    if (x / 8 != column || y != row) {
      vga_driver::WriteMasked(column, row, mask);
      column = x / 8;
      row = y;
      mask = 0;
    }
    mask |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  });
  vga_driver::WriteMasked(column, row, mask);
  vga_driver::EndDraw();
}

void Bar(int x1, int y1, int x2, int y2) {
  PlatformCall();
  if (!CanDraw()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, vga_driver::kWidth - 1);
  y2 = std::min(y2, vga_driver::kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const std::uint8_t colour = graph.fillPattern == kEmptyFill ? 0 : graph.fillColour;
  const int left = x1 / 8, right = x2 / 8;
  const std::uint8_t leftMask = static_cast<std::uint8_t>(0xFF >> (x1 % 8));
  const std::uint8_t rightMask = static_cast<std::uint8_t>(0xFF << (7 - x2 % 8));
  vga_driver::BeginDraw(colour, RasterOp::Copy);
  for (int y = y1; y <= y2; ++y) {
    if (left == right) {
      vga_driver::WriteMasked(left, y, leftMask & rightMask);
      continue;
    }
    vga_driver::WriteMasked(left, y, leftMask);
    vga_driver::FillBytes(left + 1, y, right - left - 1);
    vga_driver::WriteMasked(right, y, rightMask);
  }
  vga_driver::EndDraw();
}

void OutTextXY(int x, int y, std::string_view text) {
  PlatformCall();
  if (!CanDraw()) return;
  vga_driver::BeginDraw(graph.colour, RasterOp::Copy);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long long left = x + 8LL * static_cast<long long>(i);
    if (left >= vga_driver::kWidth) break;
    if (left <= -8) continue;
    const std::size_t glyph = static_cast<std::uint8_t>(text[i]) * 8u;
    for (int row = 0; row < 8; ++row) {
      WriteByteRow(static_cast<int>(left), y + row, BiosFont8x8[glyph + row]);
    }
  }
  vga_driver::EndDraw();
}

}  // namespace platform
