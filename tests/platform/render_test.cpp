// What the monitor shows: each mode at its native size, colours through the attribute palette
// and the DAC (or an EGA monitor's rgbRGB decoding), text cells with the ninth column, blinking,
// bright backgrounds and the cursor, the user font, and the Hercules card's pages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/vga_crtc.h"
#include "platform/video/video.h"
#include "support/machine_probes.h"

namespace {

using namespace support;
using platform::Adapter;
using platform::DisplayKind;
using platform::Frame;
using platform::MemWrite;
using platform::PortOut;

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Every 6-bit level against a table worked out by hand (the level's bits, then its two top bits
// again), and against the full scale: black and white stay exact, every level is within one step
// of v × 255 / 63, and the levels rise with v.
TEST(ExpandTest, EverySixBitValueWidensToItsShareOfTheFullScale) {
  constexpr std::uint8_t kWide[64] = {
      0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
      65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
      130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
      195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};
  int previous = -1;
  for (int v = 0; v < 64; ++v) {
    const int wide = platform::Expand6To8(std::uint8_t(v));
    EXPECT_EQ(wide, kWide[v]) << v;
    EXPECT_LT(std::abs(wide - v * 255.0 / 63.0), 1.0) << v;
    EXPECT_GT(wide, previous) << v;
    previous = wide;
  }
  EXPECT_EQ(platform::Expand6To8(0), 0);
  EXPECT_EQ(platform::Expand6To8(63), 255);
}

// Not a BIOS mode: the Hercules card's graphics page, switched on through its ports.
constexpr int kHerculesGraphics = 0x100;

struct SizeCase {
  const char* name;
  Adapter adapter;
  int mode;  // -1: the power-on mode
  DisplayKind kind;
  int width, height;
};

class FrameSizeTest : public ::testing::TestWithParam<SizeCase> {};

void SetModeOf(const SizeCase& c) {
  if (c.mode == kHerculesGraphics) {
    PortOut(0x3BF, 0x01);
    PortOut(0x3B8, 0x0A);
  } else if (c.mode >= 0) {
    SetMode(std::uint8_t(c.mode));
  }
}

TEST_P(FrameSizeTest, RendersAtTheModesNativeSize) {
  const SizeCase& c = GetParam();
  Boot(c.adapter);
  SetModeOf(c);
  EXPECT_EQ(platform::CurrentDisplay(), c.kind);
  const Frame frame = Render();
  EXPECT_EQ(frame.width, c.width);
  EXPECT_EQ(frame.height, c.height);
  EXPECT_EQ(frame.pixels.size(), std::size_t(c.width) * c.height);
  const platform::DisplayGeometry geometry = platform::CurrentGeometry();
  EXPECT_EQ(geometry.width, c.width);
  EXPECT_EQ(geometry.height, c.height);
}

// The palette-index rendering (what screenshots store) shows every pixel in the colour of the
// direct one, on memory full of varied bytes: each plane its own pattern, text cells in every
// attribute (blinking ones too, at the visible and the hidden phase).
TEST_P(FrameSizeTest, IndexedFrameShowsTheSameColours) {
  const SizeCase& c = GetParam();
  Boot(c.adapter);
  SetModeOf(c);
  for (int plane = 0; plane < 4; ++plane) {
    WriteMapMask(std::uint8_t(1 << plane));
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
      MemWrite(0xA000, std::uint16_t(i), std::uint8_t(i * (37 + 2 * plane) + (i >> (7 + plane))));
    }
  }
  WriteMapMask(0x0F);
  for (std::uint16_t segment : {std::uint16_t(0xB000), std::uint16_t(0xB800)}) {
    for (std::uint32_t i = 0; i < 0x8000; ++i) {
      MemWrite(segment, std::uint16_t(i), std::uint8_t(i * 53 + (i >> 9)));
    }
  }
  for (platform::Ticks wait : {platform::Ticks{0}, platform::MsToTicks(600)}) {
    platform::WaitTicks(wait);
    platform::IndexedFrame indexed;
    platform::RenderFrame(indexed);
    const Frame frame = Render();
    EXPECT_LE(indexed.palette.size(), 256u);
    EXPECT_TRUE(platform::RgbFrame(indexed).pixels == frame.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrameSizeTest,
    ::testing::Values(SizeCase{"VgaText", Adapter::Vga, -1, DisplayKind::Text80x25, 720, 400},
                      SizeCase{"Vga0Dh", Adapter::Vga, 0x0D, DisplayKind::Planar320x200, 320, 200},
                      SizeCase{"Vga10h", Adapter::Vga, 0x10, DisplayKind::Planar640x350, 640, 350},
                      SizeCase{"Vga11h", Adapter::Vga, 0x11, DisplayKind::Mono640x480, 640, 480},
                      SizeCase{"Vga12h", Adapter::Vga, 0x12, DisplayKind::Planar640x480, 640, 480},
                      SizeCase{"Vga13h", Adapter::Vga, 0x13, DisplayKind::Linear320x200, 320, 200},
                      SizeCase{"EgaText", Adapter::Ega, -1, DisplayKind::Text80x25, 640, 350},
                      SizeCase{"Ega10h", Adapter::Ega, 0x10, DisplayKind::Planar640x350, 640, 350},
                      SizeCase{"HerculesText", Adapter::Hercules, -1, DisplayKind::Text80x25, 720,
                               350},
                      SizeCase{"HerculesGraphics", Adapter::Hercules, kHerculesGraphics,
                               DisplayKind::Hercules720x348, 720, 348},
                      SizeCase{"NoAdapter", Adapter::None, -1, DisplayKind::Blank, 640, 480}),
    [](const auto& info) { return info.param.name; });

TEST(RenderTest, NoAdapterShowsBlack) {
  Boot(Adapter::None);
  for (std::uint32_t pixel : Render().pixels) ASSERT_EQ(pixel, kBlack);
}

// Paints byte column c of row y in colour c (write mode 2), c = 0 … 15.
void PaintColourBars(int bytesPerRow, int y) {
  WriteIndexed(kGraphics, 0x05, 0x02);
  for (int c = 0; c < 16; ++c) {
    platform::MemRead(0xA000, std::uint16_t(y * bytesPerRow + c));
    MemWrite(0xA000, std::uint16_t(y * bytesPerRow + c), std::uint8_t(c));
  }
  WriteIndexed(kGraphics, 0x05, 0x00);
}

struct PlanarCase {
  const char* name;
  Adapter adapter;
  std::uint8_t mode;
  int bytesPerRow;
};

class PlanarColourTest : public ::testing::TestWithParam<PlanarCase> {};

TEST_P(PlanarColourTest, ColoursGoThroughThePaletteRegisters) {
  const PlanarCase& c = GetParam();
  Boot(c.adapter);
  SetMode(c.mode);
  PaintColourBars(c.bytesPerRow, 5);
  Frame frame = Render();
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(Pixel(frame, 8 * colour + 3, 5), DefaultColour(colour)) << colour;
  }
  EXPECT_EQ(Pixel(frame, 200, 5), kBlack);
  Bios(0x1000, 0x3F01);  // colour 1 shows palette value 3Fh: white
  frame = Render();
  EXPECT_EQ(Pixel(frame, 8 + 7, 5), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlanarColourTest,
                         ::testing::Values(PlanarCase{"Vga12h", Adapter::Vga, 0x12, 80},
                                           PlanarCase{"Vga10h", Adapter::Vga, 0x10, 80},
                                           PlanarCase{"Vga0Dh", Adapter::Vga, 0x0D, 40},
                                           PlanarCase{"Ega10h", Adapter::Ega, 0x10, 80},
                                           PlanarCase{"Ega0Dh", Adapter::Ega, 0x0D, 40}),
                         [](const auto& info) { return info.param.name; });

TEST(RenderTest, VgaPlanarColoursComeFromTheDac) {
  Boot();
  SetMode(0x12);
  PaintColourBars(80, 0);
  Bios(0x1010, 0x3F, 0x1020, 0x0800);  // DAC 3Fh (colour 15's register): red 8, green 16, blue 32
  const Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 8 * 15, 0), std::uint32_t(platform::Expand6To8(8)) << 16 |
                                         std::uint32_t(platform::Expand6To8(16)) << 8 |
                                         platform::Expand6To8(32));
}

// Paints byte column c of row y in colour c (write mode 2), c = 0 … 15, from `base` on.
void PaintColourBarsAt(std::uint16_t base, int y) {
  WriteIndexed(kGraphics, 0x05, 0x02);
  for (int c = 0; c < 16; ++c) {
    const auto offset = std::uint16_t(base + y * 80 + c);
    platform::MemRead(0xA000, offset);
    MemWrite(0xA000, offset, std::uint8_t(c));
  }
  WriteIndexed(kGraphics, 0x05, 0x00);
}

TEST(RenderTest, SelectedPageAndRepeatedRowsShow) {
  Boot();
  SetMode(0x10);
  PaintColourBarsAt(0x8000, 1);
  PaintColourBarsAt(0x8000, 2);
  EXPECT_EQ(Pixel(Render(), 8 * 9, 1), kBlack);
  Bios(0x0501);  // the second page, at 8000h
  const Frame frame = Render();
  for (int y : {1, 2}) {
    for (int colour : {1, 9, 15}) EXPECT_EQ(Pixel(frame, 8 * colour, y), DefaultColour(colour));
  }
  EXPECT_EQ(Pixel(frame, 8 * 9, 0), kBlack);
  EXPECT_EQ(Pixel(frame, 8 * 9, 3), kBlack);
}

TEST(RenderTest, EgaPaletteRegistersHoldColours) {
  Boot(Adapter::Ega);
  SetMode(0x10);
  PaintColourBars(80, 349);
  Bios(0x1000, 0x1406);
  Bios(0x1000, 0x2A02);
  const Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 8 * 6, 349), 0xAA5500u);  // 14h
  EXPECT_EQ(Pixel(frame, 8 * 2, 349), 0x55AA55u);  // 2Ah: green and low red and blue
}

TEST(RenderTest, Mode11hShowsPlaneZeroOnly) {
  Boot();
  SetMode(0x11);
  MemWrite(0xA000, 0, 0xF0);
  WriteIndexed(kSequencer, 0x02, 0x0E);
  MemWrite(0xA000, 1, 0xFF);
  const Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 0, 0), kWhite);
  EXPECT_EQ(Pixel(frame, 4, 0), kBlack);
  EXPECT_EQ(Pixel(frame, 12, 0), kBlack);
}

TEST(RenderTest, Mode13hShowsTheDacAndThePelMask) {
  Boot();
  SetMode(0x13);
  MemWrite(0xA000, 0, 0x20);
  MemWrite(0xA000, 321, 0x0F);
  MemWrite(0xA000, 63999, 200);
  MemWrite(0xA000, 2, 0x2F);
  Bios(0x1010, 200, 0x3F00, 0x1500);
  Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 0, 0), 0x0000FFu);
  EXPECT_EQ(Pixel(frame, 1, 1), kWhite);
  EXPECT_EQ(Pixel(frame, 319, 199), 0x55FF00u);
  PortOut(0x3C6, 0x0F);
  frame = Render();
  EXPECT_EQ(Pixel(frame, 2, 0), kWhite);  // 2Fh masked to 0Fh
}

TEST(RenderTest, ClearedPaletteAddressSourceShowsTheOverscanColour) {
  Boot();
  SetMode(0x12);
  platform::PortIn(0x3DA);
  PortOut(0x3C0, 0x11);
  PortOut(0x3C0, 0x04);  // overscan: palette value 4, red; the index keeps bit 5 clear
  for (std::uint32_t pixel : Render().pixels) ASSERT_EQ(pixel, 0xAA0000u);
  PortOut(0x3C0, 0x20);
  EXPECT_EQ(Render().pixels[0], kBlack);
}

TEST(RenderTest, SequencerScreenOffShowsBlack) {
  Boot();
  SetMode(0x13);
  MemWrite(0xA000, 0, 15);
  WriteIndexed(kSequencer, 0x01, 0x21);
  EXPECT_EQ(Render().pixels[0], kBlack);
}

// ---- text ----

class TextRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }

  static void PutCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    MemWrite(0xB800, std::uint16_t(2 * (row * 80 + column)), character);
    MemWrite(0xB800, std::uint16_t(2 * (row * 80 + column) + 1), attribute);
  }

  // Lets machine time pass until frame number `frame` (mod 64) has begun.
  static void RunToFrame(int frame) {
    while (platform::BeamAt(platform::Now()).frame % 64 != std::uint64_t(frame)) {
      platform::WaitTicks(100);
    }
  }

  // Compares a 9×16 cell with `glyph` rows (bit 7 leftmost; the ninth column given apart).
  static void ExpectCell(const Frame& frame, int row, int column, const std::uint8_t* glyph,
                         bool ninthRepeats, std::uint32_t ink, std::uint32_t paper) {
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 9; ++x) {
        const int bit = x < 8 ? (glyph[line] >> (7 - x)) & 1 : ninthRepeats && (glyph[line] & 1);
        ASSERT_EQ(Pixel(frame, column * 9 + x, row * 16 + line), bit ? ink : paper)
            << "line " << line << " x " << x;
      }
    }
  }
};

TEST_F(TextRenderTest, CellsShowTheFontInTheAttributeColours) {
  Bios(0x0100, 0, 0x2000);  // no cursor
  PutCell(1, 2, 'A', 0x1E);
  PutCell(3, 4, 0xC4, 0x07);
  PutCell(3, 5, 0xB3, 0x70);
  const Frame frame = Render();
  ExpectCell(frame, 1, 2, &platform::BiosFont8x16['A' * 16], false, DefaultColour(14),
             DefaultColour(1));
  ExpectCell(frame, 3, 4, &platform::BiosFont8x16[0xC4 * 16], true, DefaultColour(7), kBlack);
  ExpectCell(frame, 3, 5, &platform::BiosFont8x16[0xB3 * 16], false, kBlack, DefaultColour(7));
}

TEST_F(TextRenderTest, BlinkingHidesTheGlyphEveryOtherHalfSecondUnlessBackgroundsAreBright) {
  Bios(0x0100, 0, 0x2000);
  PutCell(0, 0, 0xDB, 0xCE);  // blinking yellow on red
  RunToFrame(0);
  EXPECT_EQ(Pixel(Render(), 4, 4), DefaultColour(14));
  RunToFrame(32);
  EXPECT_EQ(Pixel(Render(), 4, 4), DefaultColour(4));
  Bios(0x1003, 0x0000);  // bit 7 now selects bright backgrounds
  PutCell(0, 1, ' ', 0xCE);
  const Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 4, 4), DefaultColour(14));
  EXPECT_EQ(Pixel(frame, 9 + 4, 4), DefaultColour(12));
}

TEST_F(TextRenderTest, CursorBlinksOnItsScanLinesAndCanBeSwitchedOff) {
  PutCell(3, 4, ' ', 0x1A);
  Bios(0x0200, 0, 0, 0x0304);
  RunToFrame(0);
  Frame frame = Render();
  for (int line = 0; line < 16; ++line) {
    const bool cursor = line == 13 || line == 14;
    EXPECT_EQ(Pixel(frame, 4 * 9 + 2, 3 * 16 + line), cursor ? DefaultColour(10) : DefaultColour(1))
        << line;
  }
  RunToFrame(16);
  EXPECT_EQ(Pixel(Render(), 4 * 9 + 2, 3 * 16 + 13), DefaultColour(1));
  RunToFrame(32);
  Bios(0x0100, 0, 0x200E);
  EXPECT_EQ(Pixel(Render(), 4 * 9 + 2, 3 * 16 + 13), DefaultColour(1));
}

TEST_F(TextRenderTest, UserFontShowsUntilTheNextModeSet) {
  Bios(0x0100, 0, 0x2000);
  std::vector<std::uint8_t> font(256 * 16, 0);
  for (int line = 0; line < 16; ++line) font['A' * 16 + line] = std::uint8_t(0x80 >> (line % 8));
  Bios(0x1110, 0x1000, 256, 0, font.data());
  PutCell(0, 0, 'A', 0x07);
  ExpectCell(Render(), 0, 0, &font['A' * 16], false, DefaultColour(7), kBlack);
  SetMode(0x03);
  Bios(0x0100, 0, 0x2000);
  PutCell(0, 0, 'A', 0x07);
  ExpectCell(Render(), 0, 0, &platform::BiosFont8x16['A' * 16], false, DefaultColour(7), kBlack);
}

TEST_F(TextRenderTest, SelectedPageIsShown) {
  Bios(0x0100, 0, 0x2000);
  MemWrite(0xB800, 0x1000, 0xDB);
  MemWrite(0xB800, 0x1001, 0x0F);
  EXPECT_EQ(Pixel(Render(), 3, 5), kBlack);
  Bios(0x0501);
  EXPECT_EQ(Pixel(Render(), 3, 5), kWhite);
}

TEST(EgaTextRenderTest, CellsAreEightByFourteenFromRowsOneToFourteen) {
  Boot(Adapter::Ega);
  Bios(0x0100, 0, 0x2000);
  MemWrite(0xB800, 0, 'g');
  MemWrite(0xB800, 1, 0x0F);
  const Frame frame = Render();
  for (int line = 0; line < 14; ++line) {
    const std::uint8_t bits = platform::BiosFont8x16['g' * 16 + line + 1];
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(Pixel(frame, x, line), (bits & (0x80 >> x)) ? kWhite : kBlack);
    }
  }
  EXPECT_EQ(Pixel(frame, 8, 0), kBlack);  // the next cell
}

// ---- Hercules ----

TEST(HerculesRenderTest, TextFollowsTheMonochromeAttributes) {
  Boot(Adapter::Hercules);
  Bios(0x0100, 0, 0x2000);
  const std::uint8_t cells[] = {0xDB, 0x07, 0xDB, 0x0F, ' ', 0x70, 'x', 0x01, 0xDB, 0x00};
  for (int i = 0; i < 10; ++i) MemWrite(0xB000, std::uint16_t(i), cells[i]);
  const Frame frame = Render();
  EXPECT_EQ(Pixel(frame, 2, 2), 0xAAAAAAu);
  EXPECT_EQ(Pixel(frame, 9 + 2, 2), kWhite);
  EXPECT_EQ(Pixel(frame, 18 + 2, 2), 0xAAAAAAu);   // reverse video
  EXPECT_EQ(Pixel(frame, 27 + 2, 12), 0xAAAAAAu);  // the underline
  EXPECT_EQ(Pixel(frame, 27 + 2, 11), kBlack);
  EXPECT_EQ(Pixel(frame, 36 + 2, 2), kBlack);  // attribute 00h shows nothing
}

TEST(HerculesRenderTest, GraphicsPagesAsTheProgramSetsThem) {
  Boot(Adapter::Hercules);
  PortOut(0x3BF, 0x01);
  PortOut(0x3B8, 0x02);
  const std::uint8_t crtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0, 0};
  for (int i = 0; i < 12; ++i) WriteIndexed(0x3B4, std::uint8_t(i), crtc[i]);
  platform::FillMem(0xB000, 0, 0x8000, 0);
  PortOut(0x3B8, 0x0A);
  EXPECT_EQ(platform::CurrentDisplay(), DisplayKind::Hercules720x348);
  MemWrite(0xB000, 0x2000 * 1 + 90 * 2 + 3, 0x80);  // row 9, column 24
  Frame frame = Render();
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 348);
  EXPECT_EQ(Pixel(frame, 24, 9), kWhite);
  EXPECT_EQ(Pixel(frame, 25, 9), kBlack);
  EXPECT_EQ(Pixel(frame, 24, 8), kBlack);

  MemWrite(0xB800, 0, 0xFF);  // page 1 is not mapped while the switch keeps it off
  PortOut(0x3B8, 0x8A);
  EXPECT_EQ(Pixel(Render(), 0, 0), kBlack);
  PortOut(0x3BF, 0x03);
  MemWrite(0xB800, 0, 0xFF);
  PortOut(0x3B8, 0x8A);
  frame = Render();
  EXPECT_EQ(Pixel(frame, 7, 0), kWhite);
  EXPECT_EQ(Pixel(frame, 24, 9), kBlack);
  PortOut(0x3B8, 0x82);  // screen off
  EXPECT_EQ(Pixel(Render(), 7, 0), kBlack);
}

}  // namespace
