// The graphics library against the emulated VGA: start and end, results and messages, lines in
// both write modes, bars, text, pixels, clipping, and the register state every call leaves.

#include "platform/runtime/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/graph_driver.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/fonts/bios_fonts.h"
#include "support/machine_probes.h"

namespace {

using namespace platform;
using support::GraphicsTest;
using support::ReadGraphicsRegister;
using support::ReadMapMask;
using support::ReadPlanarScreen;

// ---- Bresenham, as a pure function ----

struct LineCase {
  int x1, y1, x2, y2;
};

class BresenhamTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(BresenhamTest, ConnectedFromEndToEndAndCloseToTheIdealLine) {
  const LineCase c = GetParam();
  std::vector<std::pair<int, int>> points;
  vga_driver::BresenhamLine(c.x1, c.y1, c.x2, c.y2, [&](int x, int y) {
    points.push_back({x, y});
  });

  const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
  ASSERT_EQ(points.size(), std::size_t(std::max(std::abs(dx), std::abs(dy)) + 1));
  EXPECT_EQ(points.front(), std::make_pair(c.x1, c.y1));
  EXPECT_EQ(points.back(), std::make_pair(c.x2, c.y2));
  const double length = std::hypot(dx, dy);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto [x, y] = points[i];
    if (i > 0) {
      EXPECT_LE(std::abs(x - points[i - 1].first), 1);
      EXPECT_LE(std::abs(y - points[i - 1].second), 1);
    }
    if (length > 0) {
      const double distance = std::abs(double(dx) * (y - c.y1) - double(dy) * (x - c.x1)) / length;
      EXPECT_LE(distance, 0.5 * std::max(std::abs(dx), std::abs(dy)) / length + 1e-9)
          << "point " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Octants, BresenhamTest,
                         ::testing::Values(LineCase{5, 5, 5, 5}, LineCase{0, 0, 10, 0},
                                           LineCase{10, 3, 0, 3}, LineCase{2, 0, 2, 9},
                                           LineCase{0, 0, 7, 7}, LineCase{7, 0, 0, 7},
                                           LineCase{0, 0, 13, 5}, LineCase{0, 0, 5, 13},
                                           LineCase{13, 5, 0, 0}, LineCase{-4, 9, 11, -2},
                                           LineCase{3, 17, 1, -20}));

// ---- Start, end, results ----

class GraphStartTest : public support::TestMachine {};

TEST_F(GraphStartTest, InitGraphOpensMode12hWithTheDefaults) {
  EXPECT_FALSE(GraphicsOpen());
  std::int16_t driver = kDetect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrOk);
  EXPECT_EQ(driver, kVgaDriver);
  EXPECT_EQ(mode, kVgaHi);
  EXPECT_TRUE(GraphicsOpen());
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 0x12);
  EXPECT_EQ(GetColor(), 15);

  CloseGraph();
  EXPECT_FALSE(GraphicsOpen());
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 0x03);
}

struct AdapterCase {
  Adapter adapter;
  const char* name;
};

class GraphOnOtherAdaptersTest : public support::TestMachineWithParam<AdapterCase> {};

TEST_P(GraphOnOtherAdaptersTest, InitGraphFailsAsNotDetected) {
  Restart(WithAdapter(GetParam().adapter));
  const std::uint8_t modeBefore = MemRead(kBiosDataSegment, kBiosVideoMode);
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrNotDetected);
  EXPECT_EQ(driver, kGrNotDetected);
  EXPECT_FALSE(GraphicsOpen());
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), modeBefore);
  EXPECT_EQ(GraphResult(), kGrOk) << "GraphResult clears the code";
}

INSTANTIATE_TEST_SUITE_P(Adapters, GraphOnOtherAdaptersTest,
                         ::testing::Values(AdapterCase{Adapter::Ega, "Ega"},
                                           AdapterCase{Adapter::Hercules, "Hercules"},
                                           AdapterCase{Adapter::None, "None"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphStartTest, UnknownDriverAndModeAreRefused) {
  std::int16_t driver = 3, mode = kVgaHi;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrInvalidDriver);
  driver = kVgaDriver;
  mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrInvalidMode);
  EXPECT_FALSE(GraphicsOpen());
}

TEST_F(GraphStartTest, RegisterBGIDriverIsRefusedOnlyWhileGraphicsIsOpen) {
  EXPECT_GE(RegisterBGIDriver(), 0);
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  EXPECT_LT(RegisterBGIDriver(), 0);
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrOk) << "a new start clears the refusal";
  CloseGraph();
  EXPECT_GE(RegisterBGIDriver(), 0);
}

TEST_F(GraphStartTest, ErrorMessagesAreTextsOfTheirOwn) {
  EXPECT_EQ(GraphErrorMsg(kGrFileNotFound), "Device driver file not found");
  std::vector<int> codes = {kGrOk,           kGrNoInitGraph,   kGrNotDetected,
                            kGrFileNotFound, kGrInvalidDriver, kGrNoLoadMem,
                            kGrInvalidMode,  kGrError,         -99};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_FALSE(GraphErrorMsg(codes[i]).empty());
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(GraphErrorMsg(codes[i]), GraphErrorMsg(codes[j]));
  }
}

TEST_F(GraphStartTest, DrawingWhileClosedDoesNothing) {
  std::vector<std::uint8_t> before(4000), after(4000);
  MoveFromMem(0xB800, 0, before.data(), before.size());
  Line(0, 0, 100, 100);
  EXPECT_EQ(GraphResult(), kGrNoInitGraph);
  Bar(0, 0, 100, 100);
  OutTextXY(0, 0, "X");
  EXPECT_EQ(GetPixel(0, 0), 0);
  MoveFromMem(0xB800, 0, after.data(), after.size());
  EXPECT_EQ(before, after);
}

// The 17 palette registers (INT 10h 1009h) and the 256 DAC entries (ports 3C7h/3C9h).
std::vector<std::uint8_t> PaletteAndDac() {
  std::vector<std::uint8_t> colours(17 + 3 * 256);
  Registers regs;
  regs.ax = 0x1009;
  regs.pointer = colours.data();
  Intr(0x10, regs);
  PortOut(0x3C7, 0);
  for (std::size_t i = 17; i < colours.size(); ++i) colours[i] = PortIn(0x3C9);
  return colours;
}

TEST_F(GraphicsTest, InitGraphWhileOpenTakesOverAsAFirstStart) {
  const auto defaultColours = PaletteAndDac();
  Registers palette;
  palette.ax = 0x1000;
  palette.bx = 0x3F01;  // palette register 1 shows white
  Intr(0x10, palette);
  PortOut(0x3C8, 0);
  for (int i = 0; i < 48; ++i) PortOut(0x3C9, 0x2A);  // a picture's first 16 colours
  ASSERT_NE(PaletteAndDac(), defaultColours);
  SetColor(4);
  SetWriteMode(kXorPut);
  SetFillStyle(kSolidFill, 9);
  Bar(0, 0, 639, 479);
  Registers regs;
  regs.ax = 0x0D;  // a viewer left another BIOS mode behind
  Intr(0x10, regs);
  support::WriteMapMask(0x08);

  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), kGrOk);
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 0x12);
  const auto screen = ReadPlanarScreen();
  for (const auto& plane : screen.planes) {
    EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), std::ptrdiff_t(plane.size()));
  }
  EXPECT_EQ(PaletteAndDac(), defaultColours) << "the default palette";
  EXPECT_EQ(GetColor(), 15);
  Bar(10, 10, 20, 20);
  EXPECT_EQ(GetPixel(15, 15), 15) << "solid fill in colour 15";
  Line(10, 15, 20, 15);
  EXPECT_EQ(GetPixel(15, 15), 15) << "copy write mode (exclusive-or would give 0)";

  CloseGraph();
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 0x03)
      << "the text mode before the first start";
}

// ---- Pixels ----

TEST_F(GraphicsTest, GetPixelReadsTheFourPlanes) {
  support::WriteMapMask(0x05);
  MemWrite(0xA000, 7 * 80 + 3, 0x20);  // x = 3·8 + 2, y = 7: planes 0 and 2
  support::WriteMapMask(0x0F);
  EXPECT_EQ(GetPixel(26, 7), 5);
  EXPECT_EQ(GetPixel(25, 7), 0);
  EXPECT_EQ(GetPixel(27, 7), 0);
  PutPixel(639, 479, 11);
  EXPECT_EQ(GetPixel(639, 479), 11);
  EXPECT_EQ(ReadPlanarScreen().Pixel(639, 479), 11);
  EXPECT_EQ(GetPixel(-1, 0), 0);
  EXPECT_EQ(GetPixel(640, 0), 0);
  EXPECT_EQ(GetPixel(0, 480), 0);
}

// ---- Lines ----

TEST_F(GraphicsTest, LineDrawsBothEndPointsInTheDrawingColour) {
  SetColor(12);
  Line(3, 5, 40, 17);
  const auto screen = ReadPlanarScreen();
  int drawn = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 50; ++x) {
      const std::uint8_t c = screen.Pixel(x, y);
      EXPECT_TRUE(c == 0 || c == 12);
      drawn += c == 12;
    }
  }
  EXPECT_EQ(screen.Pixel(3, 5), 12);
  EXPECT_EQ(screen.Pixel(40, 17), 12);
  EXPECT_EQ(drawn, 38);
  EXPECT_EQ(GetPixel(40, 17), 12);
}

TEST_F(GraphicsTest, ExclusiveOrLinesTwiceRestoreTheScreen) {
  SetFillStyle(kSolidFill, 7);
  Bar(30, 200, 620, 260);
  SetColor(12);
  OutTextXY(100, 222, "Titel");
  const auto before = ReadPlanarScreen();

  SetWriteMode(kXorPut);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 217; y <= 231; ++y) Line(40, y, 600, y);
    Line(0, 0, 639, 479);
    Line(639, 0, 0, 479);
    Line(5, 470, 5, 300);
    if (pass == 0) {
      const auto during = ReadPlanarScreen();
      EXPECT_EQ(during.Pixel(50, 220), 7 ^ 12) << "grey under a colour-12 bar shows 11";
      EXPECT_EQ(during.Pixel(50, 240), 7);
      EXPECT_NE(during, before);
    }
  }
  SetWriteMode(kCopyPut);
  EXPECT_EQ(ReadPlanarScreen(), before);
}

TEST_F(GraphicsTest, LinesAreClippedToTheScreen) {
  SetColor(9);
  Line(-20, 10, 700, 10);
  Line(-5, -5, -1, 400);  // wholly left of the screen
  Line(630, 470, 650, 490);
  const auto screen = ReadPlanarScreen();
  EXPECT_EQ(screen.Pixel(0, 10), 9);
  EXPECT_EQ(screen.Pixel(639, 10), 9);
  EXPECT_EQ(screen.Pixel(639, 479), 9);
  EXPECT_EQ(screen.Pixel(0, 11), 0) << "nothing wraps into the next row";
  EXPECT_EQ(screen.Pixel(0, 400), 0);
}

// ---- Bars ----

struct BarCase {
  int x1, y1, x2, y2;
  const char* name;
};

class BarTest : public GraphicsTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarTest, FillsTheRectangleWithItsCornersAndNoOutline) {
  const BarCase c = GetParam();
  SetFillStyle(kSolidFill, 7);
  SetColor(14);  // the drawing colour plays no part
  Bar(c.x1, c.y1, c.x2, c.y2);
  const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
  const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
  const auto screen = ReadPlanarScreen();
  for (int y = std::max(top - 2, 0); y <= std::min(bottom + 2, 479); ++y) {
    for (int x = std::max(left - 10, 0); x <= std::min(right + 10, 639); ++x) {
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      ASSERT_EQ(screen.Pixel(x, y), inside ? 7 : 0) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BarTest,
                         ::testing::Values(BarCase{3, 210, 636, 476, "ListArea"},
                                           BarCase{30, 40, 10, 20, "CornersSwapped"},
                                           BarCase{3, 5, 5, 9, "WithinOneByte"},
                                           BarCase{7, 1, 8, 2, "AcrossOneByteBoundary"},
                                           BarCase{0, 0, 639, 479, "WholeScreen"},
                                           BarCase{100, 100, 100, 100, "OnePixel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsTest, BarIsClippedAndEmptyFillUsesTheBackground) {
  SetFillStyle(kSolidFill, 5);
  Bar(-50, -50, 2000, 3);
  auto screen = ReadPlanarScreen();
  EXPECT_EQ(screen.Pixel(0, 0), 5);
  EXPECT_EQ(screen.Pixel(639, 3), 5);
  EXPECT_EQ(screen.Pixel(0, 4), 0);
  SetFillStyle(kEmptyFill, 5);
  Bar(10, 0, 20, 3);
  EXPECT_EQ(GetPixel(15, 2), 0);
  EXPECT_EQ(GetPixel(21, 2), 5);
}

// ---- Text ----

class OutTextTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutTextTest, GlyphsStandAtTheirCornerInTheDrawingColourOverTheBackground) {
  const int x = GetParam(), y = 100;
  SetFillStyle(kSolidFill, 7);
  Bar(0, 90, 639, 120);
  SetColor(12);
  const std::string text = "Ab\x84";
  OutTextXY(x, y, text);
  const auto screen = ReadPlanarScreen();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t glyph = std::uint8_t(text[i]) * 8u;
    for (int row = -1; row <= 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        const int px = x + 8 * int(i) + col;
        const bool set = row >= 0 && row < 8 && (BiosFont8x8[glyph + row] & (0x80 >> col));
        ASSERT_EQ(screen.Pixel(px, y + row), set ? 12 : 7)
            << "char " << i << " " << col << "," << row;
        ASSERT_EQ(GetPixel(px, y + row), set ? 12 : 7);
      }
    }
  }
  EXPECT_EQ(screen.Pixel(x - 1, y + 3), 7);
  EXPECT_EQ(screen.Pixel(x + 24, y + 3), 7);
}

INSTANTIATE_TEST_SUITE_P(Columns, OutTextTest, ::testing::Values(80, 83, 1));

TEST_F(GraphicsTest, TextIsClippedAtTheScreenEdges) {
  SetColor(15);
  OutTextXY(636, 0, "\xDB\xDB");  // a full block: half of it is beyond the right edge
  OutTextXY(-4, 20, "\xDB");      // half beyond the left edge
  OutTextXY(0, 476, "\xDB");      // half below the bottom
  const auto screen = ReadPlanarScreen();
  const auto rowBits = [](int row) { return BiosFont8x8[0xDB * 8 + row]; };
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(screen.Pixel(636, row), (rowBits(row) & 0x80) ? 15 : 0);
    EXPECT_EQ(screen.Pixel(0, 1 + row), 0) << "nothing wraps into the next row";
    EXPECT_EQ(screen.Pixel(0, 20 + row), (rowBits(row) & 0x08) ? 15 : 0);
  }
  EXPECT_EQ(screen.Pixel(0, 476), (rowBits(0) & 0x80) ? 15 : 0);
  EXPECT_EQ(screen.Pixel(0, 0), 0);
}

// ---- Register state after every call ----

struct CallCase {
  const char* name;
  std::function<void()> call;
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class PlainStateTest : public GraphicsTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(PlainStateTest, LeavesThePlainWriteStateAndDrawsIntoAllPlanes) {
  // A direct writer before us left one plane selected and the controller changed.
  support::WriteMapMask(0x08);
  support::WriteGraphicsRegister(0x08, 0x0F);
  support::WriteGraphicsRegister(0x03, 0x10);
  support::WriteGraphicsRegister(0x05, 0x02);
  GetParam().call();
  EXPECT_EQ(ReadGraphicsRegister(0x01), 0x00) << "enable set/reset";
  EXPECT_EQ(ReadGraphicsRegister(0x03), 0x00) << "rotate and function";
  EXPECT_EQ(ReadGraphicsRegister(0x05) & 0x0B, 0x00) << "write and read mode";
  EXPECT_EQ(ReadGraphicsRegister(0x08), 0xFF) << "bit mask";
  EXPECT_EQ(ReadMapMask() & 0x0F, 0x0F) << "map mask";
  if (GetColor() == 13) {
    EXPECT_EQ(GetPixel(100, 100), 13);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, PlainStateTest,
                         ::testing::Values(CallCase{"PutPixel",
                                                    [] {
                                                      SetColor(13);
                                                      PutPixel(100, 100, 13);
                                                    }},
                                           CallCase{"LineCopy",
                                                    [] {
                                                      SetColor(13);
                                                      Line(90, 100, 110, 100);
                                                    }},
                                           CallCase{"LineXor",
                                                    [] {
                                                      SetColor(13);
                                                      SetWriteMode(kXorPut);
                                                      Line(100, 90, 100, 110);
                                                    }},
                                           CallCase{"Bar",
                                                    [] {
                                                      SetColor(13);
                                                      SetFillStyle(kSolidFill, 13);
                                                      Bar(90, 90, 110, 110);
                                                    }},
                                           CallCase{"OutTextXY", [] { OutTextXY(100, 100, "A"); }},
                                           CallCase{"GetPixel", [] { GetPixel(100, 100); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
